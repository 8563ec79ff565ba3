// Fuzzes the reader of the server's RSA public key answer (PEM text), and
// the password's encryption with whatever key it takes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "mysql/auth_crypto.h"
#include "mysql/client_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view pem(reinterpret_cast<const char*>(data), size);
  std::optional<TRsaPublicKey> key = ReadRsaPublicKey(pem);
  if (!key) return 0;
  try {
    EncryptPassword(**key, "secret", "ABCDEFGHIJKLMNOPQRST", "caching_sha2_password");
  } catch (const mysql_client::EMySqlException&) {
  }
  return 0;
}
