// The pieces of the login methods: MariaDB's ed25519 signature against
// libsodium's own Ed25519, the switch request reader, the RSA key reader,
// and the methods refused by the exchange.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sodium.h>

#include "mysql/auth_crypto.h"
#include "mysql/auth_exchange.h"
#include "mysql/auth_switch.h"
#include "mysql/client_errors.h"
#include "tests/mysql/raised.h"

namespace {

using mysql_client::EMySqlException;

// Copies exactly n bytes, embedded zeros included, so raw libsodium output can be compared byte
// for byte with the strings the signing functions return.
std::string Bytes(const unsigned char* data, size_t n) {
  return std::string(reinterpret_cast<const char*>(data), n);
}

// The first half ties SignEd25519 and Ed25519PublicKey to libsodium for one 32-byte password; the
// loop only checks that each signature verifies under the key derived from the same password, so
// it holds however a password of another length becomes a key.
TEST(Ed25519Login, A32BytePasswordSignsAsTheStandardSeedAndAnyPasswordVerifies) {
  // sodium_init returns 0 or 1 on success and -1 on failure, and libsodium must be initialised
  // before its signing calls.
  ASSERT_GE(sodium_init(), 0);
  const std::string nonce = "n0nce-of-thirty-two-bytes-here!!";
  // The nonce is pinned at 32 bytes, the data size the client_ed25519 request carries; the
  // exchange test below refuses 31.
  ASSERT_EQ(nonce.size(), 32u);
  // With 32 bytes the password is exactly an Ed25519 seed.
  const std::string seed = "0123456789abcdef0123456789ABCDEF";
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  // crypto_sign_seed_keypair derives the pair deterministically from the 32-byte seed, so pk and
  // sk are the reference values for this one password.
  crypto_sign_seed_keypair(pk, sk, reinterpret_cast<const unsigned char*>(seed.data()));
  unsigned char sig[crypto_sign_BYTES];
  // Ed25519 signing is deterministic, so the same secret key and message always give the same 64
  // bytes; the null pointer skips the length output.
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(nonce.data()),
                       nonce.size(), sk);
  EXPECT_EQ(SignEd25519(seed, nonce), Bytes(sig, sizeof sig));
  EXPECT_EQ(Ed25519PublicKey(seed), Bytes(pk, sizeof pk));

  // Short, empty, far longer than 32 bytes, and non-ASCII with an embedded zero: the explicit
  // length 4 keeps the zero and the byte after it.
  for (const std::string& password : {std::string("edpass"), std::string(), std::string(300, 'x'),
                                      std::string("\xE9\xF1\0z", 4)}) {
    const std::string signature = SignEd25519(password, nonce);
    const std::string key = Ed25519PublicKey(password);
    ASSERT_EQ(signature.size(), 64u);
    // A return of 0 means the signature is valid, which shows both functions derive one and the
    // same key from the password.
    EXPECT_EQ(crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.data()),
                                          reinterpret_cast<const unsigned char*>(nonce.data()),
                                          nonce.size(),
                                          reinterpret_cast<const unsigned char*>(key.data())),
              0);
    // For the 300-byte password, a change after byte 32 still changes the signature, so the whole
    // password feeds the key, not its first 32 bytes.
    EXPECT_NE(signature, SignEd25519(password + "!", nonce));
  }
}

TEST(AuthSwitchRequest, ReadsTheMethodAndItsDataOrRefusesTheRequest) {
  // A lone 0xFE byte is read as the old-hash request, with no data.
  TAuthSwitch old = ReadAuthSwitch("\xFE");
  EXPECT_EQ(old.Method, "mysql_old_password");
  EXPECT_EQ(old.Data, "");
  // The explicit length 16 keeps the zero that ends the 14-character method name; the 32 zero
  // bytes after it are the data.
  TAuthSwitch ed = ReadAuthSwitch(std::string("\xFE"
                                              "client_ed25519\0",
                                              16) +
                                  std::string(32, '\0'));
  EXPECT_EQ(ed.Method, "client_ed25519");
  EXPECT_EQ(ed.Data, std::string(32, '\0'));  // a zero byte of the nonce stays
  // Refused: no bytes, a first byte other than 0xFE, an empty method name, and a name without its
  // terminating zero.
  for (const std::string& bad : {std::string(), std::string("\x01x\0", 3),
                                 std::string("\xFE\0abc", 5), std::string("\xFEno_terminator")}) {
    // The code is checked only when Raised yields an exception.
    if (auto e = mysqltest::Raised<EMySqlException>([&] { ReadAuthSwitch(bad); })) {
      EXPECT_EQ(e->Code(), mysql_client::CR_MALFORMED_PACKET);
    }
  }
}

TEST(RsaKeyAnswer, OnlyAnRsaPublicKeyInPemIsTaken) {
  EVP_PKEY* rsa = nullptr;
  EVP_PKEY_CTX* keygen = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
  // The key is generated in memory, so the test needs no key file.
  ASSERT_TRUE(keygen && EVP_PKEY_keygen_init(keygen) == 1 &&
              EVP_PKEY_CTX_set_rsa_keygen_bits(keygen, 2048) == 1 &&
              EVP_PKEY_keygen(keygen, &rsa) == 1);
  EVP_PKEY_CTX_free(keygen);
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, rsa);
  char* data = nullptr;
  // BIO_get_mem_data points into the BIO's own buffer, so the string copy must be made before
  // BIO_free.
  long length = BIO_get_mem_data(bio, &data);
  const std::string pem(data, static_cast<size_t>(length));
  BIO_free(bio);
  EVP_PKEY_free(rsa);
  EXPECT_TRUE(ReadRsaPublicKey(pem));
  EXPECT_FALSE(ReadRsaPublicKey(""));
  // Well-formed PEM armour around a body far too short to hold a key.
  EXPECT_FALSE(ReadRsaPublicKey("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"));
  // Half a PEM loses its END line and half of the key body.
  EXPECT_FALSE(ReadRsaPublicKey(pem.substr(0, pem.size() / 2)));
  // A valid PEM public key of the wrong type: only the RSA type check can refuse it.
  EVP_PKEY* ec = EVP_EC_gen("P-256");
  bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, ec);
  length = BIO_get_mem_data(bio, &data);
  const std::string ec_pem(data, static_cast<size_t>(length));
  BIO_free(bio);
  EVP_PKEY_free(ec);
  EXPECT_FALSE(ReadRsaPublicKey(ec_pem));
}

TEST(AuthExchange, ClearTextOnlyOverTlsAndUnknownMethodsAreNamed) {
  // The second field decides TLS in the cases below: the same method is refused with false and
  // taken with true.
  TAuthExchange plain({"pw", false, "", "12345678"});
  if (auto e =
          mysqltest::Raised<EMySqlException>([&] { plain.Begin("mysql_clear_password", ""); })) {
    EXPECT_EQ(e->Code(), mysql_client::CR_AUTH_PLUGIN_CANNOT_LOAD);
    EXPECT_NE(std::string(e->what()).find("'mysql_clear_password'"), std::string::npos);
  }
  if (auto e = mysqltest::Raised<EMySqlException>([&] { plain.Begin("auth_gssapi_client", ""); })) {
    EXPECT_EQ(std::string(e->what()),
              "Authentication plugin 'auth_gssapi_client' cannot be loaded: this client does not "
              "speak it");
  }
  TAuthExchange secure({"pw", true, "", "12345678"});
  // The clear-text answer is the password followed by one zero byte.
  EXPECT_EQ(secure.Begin("mysql_clear_password", ""), std::string("pw\0", 3));
  // Too little data for the method.
  if (auto e = mysqltest::Raised<EMySqlException>(
          [&] { secure.Begin("client_ed25519", std::string(31, 'n')); })) {
    EXPECT_EQ(e->Code(), mysql_client::CR_MALFORMED_PACKET);
  }
  // The older switch request takes the greeting's first 8 bytes.
  EXPECT_EQ(secure.Begin("mysql_old_password", "").size(), 9u);
}

}  // namespace
