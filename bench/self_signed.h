// A self-signed P-256 certificate for 127.0.0.1 and its key, made at start
// for the benchmarks' https responders; the certificate is also written to
// a PEM file (removed with the object) for the client's trust store.
// Made and used on one thread; the key and certificate belong to it.
#pragma once

#include <string>

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;
typedef struct ssl_ctx_st SSL_CTX;

namespace bench {

class TSelfSigned {
 public:
  TSelfSigned();
  ~TSelfSigned();
  TSelfSigned(const TSelfSigned&) = delete;
  TSelfSigned& operator=(const TSelfSigned&) = delete;

  const std::string& File() const { return FFile; }
  // A new server context with this certificate and key; owned by the caller.
  SSL_CTX* ServerContext() const;

 private:
  EVP_PKEY* FKey = nullptr;
  X509* FCert = nullptr;
  std::string FFile;
};

}  // namespace bench
