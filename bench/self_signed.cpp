// The benchmarks' self-signed certificate.
#include "bench/self_signed.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

namespace bench {

TSelfSigned::TSelfSigned() {
  FKey = EVP_EC_gen("P-256");
  FCert = X509_new();
  X509_set_version(FCert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(FCert), 1);
  X509_gmtime_adj(X509_getm_notBefore(FCert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(FCert), 86400);
  X509_set_pubkey(FCert, FKey);
  X509_NAME* name = X509_get_subject_name(FCert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(FCert, name);
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, FCert, FCert, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    X509_add_ext(FCert, ext, -1);
    X509_EXTENSION_free(ext);
  }
  X509_sign(FCert, FKey, EVP_sha256());
  char path[] = "/tmp/bench_certificate_XXXXXX";
  int fd = ::mkstemp(path);
  FFile = path;
  FILE* out = ::fdopen(fd, "w");
  PEM_write_X509(out, FCert);
  std::fclose(out);
}

TSelfSigned::~TSelfSigned() {
  ::unlink(FFile.c_str());
  X509_free(FCert);
  EVP_PKEY_free(FKey);
}

SSL_CTX* TSelfSigned::ServerContext() const {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(context, FCert);
  SSL_CTX_use_PrivateKey(context, FKey);
  return context;
}

}  // namespace bench
