// The SHA-256 login methods against a scripted server that checks the
// client's answers with the published algorithms (tests/support/
// sha2_mysql_server.h): the fast path, the full path over TLS, with the
// server's RSA key asked for or pinned, the method switch, and refusals.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "mysql/db_errors.h"
#include "mysql/my_connection.h"
#include "tests/mysql/raised.h"
#include "tests/support/sha2_mysql_server.h"

namespace {

using TSteps = std::vector<std::string>;

// Points a connection at the scripted server with the same user, database, cp1251 charset and
// 5-second timeout every time, so the tests differ only in the password they pass.
void Point(TMyConnection& connection, int port, const std::string& password) {
  connection.SetServer("127.0.0.1");
  connection.SetPort(port);
  connection.SetUsername("halvex");
  connection.SetPassword(password);
  connection.SetDatabase("velmora");
  connection.Options().SetCharset("cp1251");
  connection.SetConnectionTimeout(5);
}

// The file name carries the process id, so each case that pins a key writes over the same path;
// the caller removes it after the case.
std::string KeyFile(const std::string& pem) {
  const std::string path =
      ::testing::TempDir() + "/sha2_key_" + std::to_string(::getpid()) + ".pem";
  // The temporary stream is flushed and closed at the end of this statement, so the whole PEM is
  // on disk before the path is handed to the connection.
  std::ofstream(path, std::ios::binary) << pem;
  return path;
}

TEST(Sha2Login, EachRoadLogsInWithTheAnswersTheServerChecks) {
  struct TCase {
    const char* Name;
    // Passed as is to TSha2Server; in every case whose fourth login value is true, the expected
    // steps begin with "tls".
    mysqltest::TSha2Login Login;
    TMySslMode Mode;
    bool PinKey;
    // The record the server keeps of what it saw, in order, compared whole with what
    // TSha2Server::Steps() returns.
    TSteps Steps;
  } cases[] = {
      {"caching_sha2 fast path",
       {"caching_sha2_password", "", "sha2secret", false, true},
       TMySslMode::Preferred,
       false,
       {"1251", "fast ok"}},
      {"caching_sha2 full over TLS",
       {"caching_sha2_password", "", "sha2secret", true, false},
       TMySslMode::Required,
       false,
       {"tls", "1251", "tls", "full", "clear password ok"}},
      {"caching_sha2 full with the server's key",
       {"caching_sha2_password", "", "sha2secret", false, false},
       TMySslMode::Preferred,
       false,
       {"1251", "full", "key sent", "rsa password ok"}},
      {"caching_sha2 full with a pinned key",
       {"caching_sha2_password", "", "sha2secret", false, false},
       TMySslMode::Disabled,
       true,
       {"1251", "full", "rsa password ok"}},
      {"the switch from native to caching_sha2",
       {"caching_sha2_password", "mysql_native_password", "sha2secret", false, true},
       TMySslMode::Preferred,
       false,
       {"1251", "switch", "fast ok"}},
      {"the same over TLS",
       {"caching_sha2_password", "mysql_native_password", "sha2secret", true, true},
       TMySslMode::Preferred,
       false,
       {"tls", "1251", "tls", "switch", "fast ok"}},
      {"sha256 over TLS",
       {"sha256_password", "", "sha2secret", true, true},
       TMySslMode::Preferred,
       false,
       {"tls", "1251", "tls", "clear password ok"}},
      {"sha256 with the server's key",
       {"sha256_password", "", "sha2secret", false, true},
       TMySslMode::Preferred,
       false,
       {"1251", "key sent", "rsa password ok"}},
      {"switch to sha256 with a pinned key",
       {"sha256_password", "caching_sha2_password", "sha2secret", false, true},
       TMySslMode::Preferred,
       true,
       {"1251", "switch", "rsa password ok"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh server and recorder for each case, so no steps carry over from the case before.
    mysqltest::TSha2Server sha2(c.Login);
    testsupport::TScriptedServer server;
    // The plain login is refused (1251), then the client connects again.
    sha2.Script(server.AddConnection());
    sha2.Script(server.AddConnection());
    TMyConnection connection;
    Point(connection, server.Port(), "sha2secret");
    connection.SetSslMode(c.Mode);
    std::string key_file;
    // With the key pinned the client never asks for it: the pinned case expects {"1251", "full",
    // "rsa password ok"} where the asked-for case has "key sent" before the RSA step.
    if (c.PinKey) connection.SetServerPublicKeyFile(key_file = KeyFile(sha2.PublicKeyPem()));
    EXPECT_NO_THROW(connection.Connect());
    EXPECT_TRUE(connection.Connected());
    // TLS is in use exactly when the login offers it and the mode is not Disabled; for the
    // pinned-key case, with no offer and mode Disabled, both sides are false.
    EXPECT_EQ(!connection.TlsVersion().empty(), c.Login.OfferTls && c.Mode != TMySslMode::Disabled);
    connection.Disconnect();
    EXPECT_TRUE(server.WaitDone());
    EXPECT_EQ(sha2.Steps(), c.Steps);
    // Only cases that pinned a key wrote a file to remove.
    if (!key_file.empty()) std::remove(key_file.c_str());
  }
}

// The password differs from the one the server checks only in the case of its last letter.
TEST(Sha2Login, AWrongPasswordIsRefusedOnEachRoad) {
  for (bool cached : {true, false}) {
    SCOPED_TRACE(cached ? "fast path" : "full path with RSA");
    mysqltest::TSha2Server sha2({"caching_sha2_password", "", "sha2secret", false, cached});
    testsupport::TScriptedServer server;
    sha2.Script(server.AddConnection());
    sha2.Script(server.AddConnection());
    TMyConnection connection;
    Point(connection, server.Port(), "sha2secreT");
    // When Connect raises EMyError its code must be 1045; when nothing is raised no code is
    // checked here, and the refusal is still checked through the server's last step.
    if (auto e = mysqltest::Raised<EMyError>([&] { connection.Connect(); })) {
      EXPECT_EQ(e->ErrorCode(), 1045);
    }
    EXPECT_TRUE(server.WaitDone());
    ASSERT_FALSE(sha2.Steps().empty());
    // rfind from position 0 returns 0 only when the last step starts with "refused: ".
    EXPECT_EQ(sha2.Steps().back().rfind("refused: ", 0), 0u);
  }
}

}  // namespace
