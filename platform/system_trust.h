// The certificates the machine trusts, put into a TLS client context: on
// POSIX OpenSSL's default paths (SSL_CERT_FILE and SSL_CERT_DIR honoured);
// on Windows the same, plus the system's "ROOT" and "CA" certificate stores,
// so that a company's CA rolled out by its administrators is trusted.
// system_trust_posix.cpp, system_trust_windows.cpp. Called under
// TTlsTrust's lock; nothing is raised, a store that cannot be opened adds
// nothing.
#pragma once

typedef struct ssl_ctx_st SSL_CTX;

namespace platform {

void AddSystemTrust(SSL_CTX* context);

}  // namespace platform
