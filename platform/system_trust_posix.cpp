// The system's trust on POSIX: OpenSSL's default certificate paths.
#include <openssl/err.h>
#include <openssl/ssl.h>

#include "platform/system_trust.h"

namespace platform {

void AddSystemTrust(SSL_CTX* context) {
  SSL_CTX_set_default_verify_paths(context);
  ERR_clear_error();  // a missing system folder is not an error here
}

}  // namespace platform
