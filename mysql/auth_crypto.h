// The cryptography of the login methods beyond the 4.1 token: the SHA-256
// scramble of caching_sha2_password, MariaDB's ed25519 signature of the
// server's nonce with the key derived from the password (libsodium's scalar
// and point operations), and the RSA-OAEP encryption of a password for the
// full authentication without TLS (OpenSSL). Pure functions over raw bytes;
// callable from any thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

// SHA256(password) XOR SHA256(SHA256(SHA256(password)) + scramble): 32 bytes.
std::string ScrambleSha256(std::string_view password, std::string_view scramble);

// The 64-byte signature of `message` (R then S) with the secret scalar taken
// from SHA-512 of the password, as the client_ed25519 method signs the
// server's 32-byte nonce. Raises EMySqlException 2061 when libsodium cannot
// start or the scalar is degenerate.
std::string SignEd25519(std::string_view password, std::string_view message);
// The 32-byte public key that the server keeps for that password.
std::string Ed25519PublicKey(std::string_view password);

struct TPkeyFree {
  void operator()(EVP_PKEY* key) const;
};
using TRsaPublicKey = std::unique_ptr<EVP_PKEY, TPkeyFree>;

// The RSA public key of a PEM text ("BEGIN PUBLIC KEY", as a server sends
// it and as a pinned key file holds it); nullopt for anything else,
// including a key that is not RSA or shorter than 1024 bits.
std::optional<TRsaPublicKey> ReadRsaPublicKey(std::string_view pem);

// RSA-OAEP (SHA-1) of the password and a terminating zero byte, XORed with
// the 20-byte scramble repeated. Raises EMySqlException 2061 (naming
// `method`) when the password is too long for the key or encryption fails.
std::string EncryptPassword(EVP_PKEY& key, std::string_view password, std::string_view scramble,
                            const std::string& method);
