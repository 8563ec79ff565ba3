// SHA-256 scramble, ed25519 signature, RSA-OAEP password encryption.
#include "mysql/auth_crypto.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <sodium.h>

#include <array>

#include "mysql/client_errors.h"

using mysql_client::EMySqlException;

namespace {

using TSha256 = std::array<unsigned char, 32>;

// The two parts are hashed as one input, so the result is SHA-256 of a followed by b; with b empty
// it is SHA-256 of a alone. The context is freed on both paths before any raise.
TSha256 Sha256(std::string_view a, std::string_view b = std::string_view()) {
  TSha256 out{};
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  const bool ok = context && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
                  EVP_DigestUpdate(context, a.data(), a.size()) == 1 &&
                  EVP_DigestUpdate(context, b.data(), b.size()) == 1 &&
                  EVP_DigestFinal_ex(context, out.data(), nullptr) == 1;
  EVP_MD_CTX_free(context);
  if (!ok) {
    ERR_clear_error();
    throw EMySqlException(mysql_client::CR_AUTH_PLUGIN_ERR, std::string(),
                          {std::string("caching_sha2_password"), std::string("SHA-256 failed")});
  }
  return out;
}

std::string_view View(const unsigned char* bytes, size_t n) {
  return std::string_view(reinterpret_cast<const char*>(bytes), n);
}

// OpenSSL's error queue is cleared, then CR_AUTH_PLUGIN_ERR is raised with the method and the
// cause as its two arguments.
[[noreturn]] void CryptoFailure(const std::string& method, const std::string& what) {
  ERR_clear_error();
  throw EMySqlException(mysql_client::CR_AUTH_PLUGIN_ERR, std::string(), {method, what});
}

// A negative result from sodium_init means libsodium could not start. The call is made before each
// use of the secret.
void StartSodium() {
  if (sodium_init() < 0) CryptoFailure("client_ed25519", "libsodium cannot start");
}

// The clamped secret scalar (first half) and the nonce prefix (second half)
// of the password, and the scalar reduced modulo the group order.
struct TEdSecret {
  // SHA-512 of the password, 64 bytes: the clamped secret in the first 32, the nonce prefix in the
  // last 32.
  unsigned char Hash[crypto_hash_sha512_BYTES];
  unsigned char Scalar[crypto_core_ed25519_SCALARBYTES];
  // The public point, Scalar times the base point, 32 bytes.
  unsigned char Public[crypto_core_ed25519_BYTES];
  explicit TEdSecret(std::string_view password) {
    StartSodium();
    crypto_hash_sha512(Hash, reinterpret_cast<const unsigned char*>(password.data()),
                       password.size());
    // The clamp clears the low three bits (0xFF becomes 0xF8), clears bit 255 and sets bit 254.
    Hash[0] &= 248;
    Hash[31] &= 63;
    Hash[31] |= 64;
    // Reduction takes 64 bytes, so the 32-byte clamped secret is zero-extended, which keeps its
    // value. Because the base point has the group's order, the reduced scalar gives the same
    // public point as the clamped one.
    unsigned char wide[crypto_core_ed25519_NONREDUCEDSCALARBYTES] = {};
    std::copy(Hash, Hash + 32, wide);
    crypto_core_ed25519_scalar_reduce(Scalar, wide);
    if (crypto_scalarmult_ed25519_base_noclamp(Public, Scalar) != 0) {
      CryptoFailure("client_ed25519", "degenerate key");
    }
  }
  // Only the secret parts are wiped; Public is not secret.
  ~TEdSecret() {
    sodium_memzero(Hash, sizeof Hash);
    sodium_memzero(Scalar, sizeof Scalar);
  }
  // Without copies, the secret bytes exist in one place only and are wiped once.
  TEdSecret(const TEdSecret&) = delete;
  TEdSecret& operator=(const TEdSecret&) = delete;
};

// SHA-512 of the parts, reduced modulo the group order.
void ReducedHash(unsigned char out[crypto_core_ed25519_SCALARBYTES],
                 std::initializer_list<std::string_view> parts) {
  // The parts are hashed in the order given, as one concatenated input.
  crypto_hash_sha512_state state;
  crypto_hash_sha512_init(&state);
  for (std::string_view part : parts) {
    crypto_hash_sha512_update(&state, reinterpret_cast<const unsigned char*>(part.data()),
                              part.size());
  }
  unsigned char wide[crypto_hash_sha512_BYTES];
  crypto_hash_sha512_final(&state, wide);
  crypto_core_ed25519_scalar_reduce(out, wide);
  sodium_memzero(wide, sizeof wide);
}

}  // namespace

// The result is stage1 XOR SHA-256(stage2 followed by scramble), where stage1 is SHA-256 of the
// password and stage2 is SHA-256 of stage1. It is always 32 bytes, including for an empty
// password.
std::string ScrambleSha256(std::string_view password, std::string_view scramble) {
  const TSha256 stage1 = Sha256(password);
  const TSha256 stage2 = Sha256(View(stage1.data(), stage1.size()));
  const TSha256 mixed = Sha256(View(stage2.data(), stage2.size()), scramble);
  std::string out(32, '\0');
  for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(stage1[i] ^ mixed[i]);
  return out;
}

std::string Ed25519PublicKey(std::string_view password) {
  TEdSecret secret(password);
  return std::string(View(secret.Public, sizeof secret.Public));
}

std::string SignEd25519(std::string_view password, std::string_view message) {
  TEdSecret secret(password);
  unsigned char nonce[crypto_core_ed25519_SCALARBYTES];
  // The nonce depends only on the secret's second half and the message, so the same password and
  // message always give the same signature.
  ReducedHash(nonce, {View(secret.Hash + 32, 32), message});
  unsigned char r_point[crypto_core_ed25519_BYTES];
  if (crypto_scalarmult_ed25519_base_noclamp(r_point, nonce) != 0) {
    CryptoFailure("client_ed25519", "degenerate nonce");
  }
  unsigned char challenge[crypto_core_ed25519_SCALARBYTES];
  // The challenge hashes R, the public key and the message in that order; changing the order
  // changes every signature.
  ReducedHash(challenge,
              {View(r_point, sizeof r_point), View(secret.Public, sizeof secret.Public), message});
  unsigned char product[crypto_core_ed25519_SCALARBYTES];
  // s = challenge × secret scalar + nonce, modulo the group order.
  crypto_core_ed25519_scalar_mul(product, challenge, secret.Scalar);
  unsigned char s[crypto_core_ed25519_SCALARBYTES];
  crypto_core_ed25519_scalar_add(s, product, nonce);
  sodium_memzero(nonce, sizeof nonce);
  sodium_memzero(product, sizeof product);
  // The 64-byte signature is R followed by s.
  return std::string(View(r_point, sizeof r_point)) + std::string(View(s, sizeof s));
}

void TPkeyFree::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

std::optional<TRsaPublicKey> ReadRsaPublicKey(std::string_view pem) {
  // Empty or over 64 KiB is refused; the bound also keeps the size within the int that
  // BIO_new_mem_buf takes.
  if (pem.empty() || pem.size() > 64 * 1024) return std::nullopt;
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) return std::nullopt;
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  ERR_clear_error();
  if (!key) return std::nullopt;
  // The key is owned before the checks, so a rejected key is freed on return.
  TRsaPublicKey owned(key);
  // Only RSA keys of at least 1024 bits are accepted.
  if (EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA || EVP_PKEY_get_bits(key) < 1024) {
    return std::nullopt;
  }
  return owned;
}

std::string EncryptPassword(EVP_PKEY& key, std::string_view password, std::string_view scramble,
                            const std::string& method) {
  // An empty scramble would make the modulo below divide by zero.
  if (scramble.empty()) CryptoFailure(method, "no scramble to mix the password with");
  std::string plain(password);
  // The terminating NUL is masked too. For example, password "ab" gives 3 bytes, each XORed with
  // scramble bytes 0, 1 and 2.
  plain.push_back('\0');
  for (size_t i = 0; i < plain.size(); ++i) plain[i] ^= scramble[i % scramble.size()];
  // OAEP with SHA-1 takes at most the key's size less 42 bytes.
  if (plain.size() + 42 > static_cast<size_t>(EVP_PKEY_get_size(&key))) {
    OPENSSL_cleanse(plain.data(), plain.size());
    CryptoFailure(method, "the password is too long for the server's RSA key");
  }
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(&key, nullptr);
  std::string out;
  size_t length = 0;
  // The first encrypt call, with no output buffer, only reports the needed length; the second
  // writes, and the string is then cut to the length actually written.
  bool ok =
      context && EVP_PKEY_encrypt_init(context) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
      EVP_PKEY_encrypt(context, nullptr, &length,
                       reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) == 1;
  if (ok) {
    out.resize(length);
    ok = EVP_PKEY_encrypt(context, reinterpret_cast<unsigned char*>(out.data()), &length,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size()) == 1;
    out.resize(length);
  }
  // The context is freed and the masked password wiped on both success and failure, before any
  // raise.
  EVP_PKEY_CTX_free(context);
  OPENSSL_cleanse(plain.data(), plain.size());
  if (!ok) CryptoFailure(method, "RSA encryption failed");
  return out;
}
