// The system's trust on Windows: the certificates of the "ROOT" and "CA"
// stores of the machine and the user, copied into OpenSSL's store.
#include <windows.h>
// After windows.h:
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <wincrypt.h>

#include "platform/system_trust.h"

namespace platform {

namespace {

void AddStore(X509_STORE* store, const wchar_t* name) {
  const HCERTSTORE system = ::CertOpenSystemStoreW(0, name);
  if (!system) return;
  const CERT_CONTEXT* cert = nullptr;
  while ((cert = ::CertEnumCertificatesInStore(system, cert)) != nullptr) {
    const unsigned char* der = cert->pbCertEncoded;
    if (X509* x509 = d2i_X509(nullptr, &der, static_cast<long>(cert->cbCertEncoded))) {
      X509_STORE_add_cert(store, x509);  // a duplicate is refused harmlessly
      X509_free(x509);
    }
  }
  ::CertCloseStore(system, 0);
}

}  // namespace

void AddSystemTrust(SSL_CTX* context) {
  SSL_CTX_set_default_verify_paths(context);
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  AddStore(store, L"ROOT");
  AddStore(store, L"CA");
  ERR_clear_error();  // missing default paths and duplicates are not errors here
}

}  // namespace platform
