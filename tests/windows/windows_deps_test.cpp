// The cross-built SQLite and libsodium in a Windows program: a table written
// and read back, an ed25519 key pair and signature against RFC 8032's first
// test vector.
#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>

#include <string>

namespace {

// Lowercase, high nibble first: the byte 0x9d becomes "9d".
std::string Hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

TEST(WindowsDependencies, SqliteWritesAndReadsATable) {
  sqlite3* db = nullptr;
  // An in-memory database, so nothing is left on disk.
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE t(k INTEGER PRIMARY KEY, v TEXT); "
                         "INSERT INTO t VALUES (1, 'one'), (2, 'two');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(
      sqlite3_prepare_v2(db, "SELECT group_concat(v, ',') FROM t ORDER BY k", -1, &query, nullptr),
      SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(query, 0))), "one,two");
  sqlite3_finalize(query);
  // A result of 1 means the library was built in serialized mode, which lets one connection be
  // used from several threads.
  EXPECT_EQ(sqlite3_threadsafe(), 1);
  sqlite3_close(db);
}

TEST(WindowsDependencies, SodiumSignsAsRfc8032Says) {
  // Returns 0 on first initialisation, 1 if already done, and -1 on failure.
  ASSERT_GE(sodium_init(), 0);
  unsigned char seed[32];
  const std::string seed_hex = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
  ASSERT_EQ(sodium_hex2bin(seed, sizeof seed, seed_hex.data(), seed_hex.size(), nullptr, nullptr,
                           nullptr),
            0);
  unsigned char pk[crypto_sign_PUBLICKEYBYTES], sk[crypto_sign_SECRETKEYBYTES];
  // Key generation from a seed is deterministic, so the public key can be compared with fixed hex.
  crypto_sign_seed_keypair(pk, sk, seed);
  EXPECT_EQ(Hex(pk, sizeof pk), "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
  unsigned char sig[crypto_sign_BYTES];
  // Signs the empty message: null data and length 0. Ed25519 signatures are deterministic, so the
  // bytes are fixed.
  crypto_sign_detached(sig, nullptr, nullptr, 0, sk);
  EXPECT_EQ(Hex(sig, sizeof sig),
            "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e06522490155"
            "5fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b");
}

}  // namespace
