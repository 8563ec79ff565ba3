// The source connection against real MariaDB servers: one that offers TLS
// with certificates made at its start (the `mariadb_tls` fixture), and the
// plain one of the `mariadb` fixture. TLS modes, the certificate checks,
// accounts that require TLS, a server that requires secure transport, and
// the ed25519 login method.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "mysql/db_errors.h"
#include "mysql/my_connection.h"
#include "mysql/my_query.h"
#include "tests/mysql/mariadb_test_support.h"
#include "tests/mysql/raised.h"
#include "tests/support/mariadb_env.h"
#include "tests/support/private_mariadb.h"
#include "tests/support/scratch_dir.h"

namespace {

// `port` 0: the fixture's server.
void PointAtTlsServer(TMyConnection& connection, const std::string& user,
                      const std::string& password, const std::string& host = "127.0.0.1",
                      int port = 0) {
  connection.SetServer(host);
  // A port of 0 selects the TLS fixture's port; private servers pass their own.
  connection.SetPort(port != 0 ? port : testsupport::TlsMariaDbEnv().Port);
  connection.SetUsername(user);
  connection.SetPassword(password);
  connection.SetDatabase("velmora");
  // The cp1251 character set is set on every connection so the tests can check it survives the TLS
  // setup.
  connection.Options().SetCharset("cp1251");
}

std::string One(TMyConnection& connection, const std::string& sql) {
  TMyQuery query;
  query.SetConnection(&connection);
  query.SQL.SetText(sql);
  query.Execute();
  // Returns the first column of the first row, or "" when the result has no rows.
  return query.AtEnd() ? std::string() : query.Fields[0].AsString();
}

// Every column of every row as text, one line per row.
std::vector<std::string> Rows(TMyConnection& connection, const std::string& sql) {
  TMyQuery query;
  query.SetConnection(&connection);
  query.SQL.SetText(sql);
  query.Execute();
  std::vector<std::string> rows;
  for (; !query.AtEnd(); query.NextRow()) {
    std::string row;
    // Every field gets a trailing '|', so rows whose fields split differently never compare equal.
    for (int i = 0; i < query.Fields.Count(); ++i) row += query.Fields[i].AsString() + "|";
    rows.push_back(row);
  }
  return rows;
}

// The session's cipher as the server sees it: "" over plain TCP.
std::string ServerSideCipher(TMyConnection& connection) {
  TMyQuery query;
  query.SetConnection(&connection);
  query.SQL.SetText("SHOW SESSION STATUS LIKE 'Ssl_cipher'");
  query.Execute();
  // SHOW STATUS returns a name and a value column; the row is present even over plain TCP, where
  // the value is empty.
  return query.Fields[1].AsString();
}

std::string WriteOtherCa() {
  const std::string dir = testsupport::TlsMariaDbEnv().Dir + "/other-ca";
  // Makes a self-signed certificate for a CA unrelated to the server's, under the fixture's
  // directory; the key is left unencrypted, the output is silenced, and only the exit status is
  // checked.
  const std::string line = "mkdir -p '" + dir + "' && openssl req -x509 -newkey rsa:2048 -nodes " +
                           "-days 1 -subj /CN=other-ca -keyout '" + dir + "/key.pem' -out '" + dir +
                           "/ca.pem' >/dev/null 2>&1";
  EXPECT_EQ(std::system(line.c_str()), 0);
  return dir + "/ca.pem";
}

// The connect fails on the server's certificate, before the login.
void ExpectCertificateRefused(TMyConnection& connection) {
  if (auto e = mysqltest::Raised<EMyError>([&] { connection.Connect(); })) {
    // The same error code is used when the server does not offer TLS, so the message is what shows
    // that certificate verification failed.
    EXPECT_EQ(e->ErrorCode(), 2026);
    EXPECT_NE(std::string(e->what()).find("certificate verify failed"), std::string::npos)
        << e->what();
  }
  EXPECT_FALSE(connection.Connected());
}

TEST(MariaDbTls, EachModeOnATlsServerReadsTheSameRowsAsPlainTcp) {
  const std::string sql = "SELECT * FROM obj ORDER BY id";
  TMyConnection plain;
  PointAtTlsServer(plain, "root", "quietlamp");
  plain.SetSslMode(TMySslMode::Disabled);
  // The baseline is read over plain TCP on the same server, and it must not be empty, or the
  // equality checks below would prove nothing.
  const std::vector<std::string> expected = Rows(plain, sql);
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(plain.TlsVersion(), "");
  EXPECT_EQ(ServerSideCipher(plain), "");

  struct TCase {
    TMySslMode Mode;
    const char* Host;
    bool WithCa;
  } cases[] = {{TMySslMode::Preferred, "127.0.0.1", false},
               {TMySslMode::Required, "127.0.0.1", false},
               {TMySslMode::VerifyCa, "127.0.0.1", true},
               {TMySslMode::VerifyIdentity, "127.0.0.1", true},
               {TMySslMode::VerifyIdentity, "localhost", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(SslModeName(c.Mode)) + " to " + c.Host);
    TMyConnection connection;
    PointAtTlsServer(connection, "root", "quietlamp", c.Host);
    connection.SetSslMode(c.Mode);
    if (c.WithCa) connection.SetSslCaFile(testsupport::TlsMariaDbCaFile());
    EXPECT_EQ(Rows(connection, sql), expected);
    // rfind with position 0 is a prefix test: the negotiated version must begin with "TLSv1.".
    EXPECT_EQ(connection.TlsVersion().rfind("TLSv1.", 0), 0u) << connection.TlsVersion();
    EXPECT_NE(ServerSideCipher(connection), "");
    EXPECT_EQ(One(connection, "SELECT @@character_set_client"), "cp1251");
  }
}

TEST(MariaDbTls, ACertificateFromAnotherCaOrWithoutTheCaIsRefusedBeforeTheLogin) {
  const std::string other_ca = WriteOtherCa();
  // An empty path means no CA file, which leaves only the system store, and the store does not
  // trust the fixture's CA in this test.
  for (const std::string& ca : {other_ca, std::string()}) {
    SCOPED_TRACE(ca.empty() ? "system store" : ca);
    TMyConnection connection;
    PointAtTlsServer(connection, "root", "quietlamp");
    connection.SetSslMode(TMySslMode::VerifyIdentity);
    connection.SetSslCaFile(ca);
    ExpectCertificateRefused(connection);
  }
}

// The system's store trusts the server's CA here (SSL_CERT_FILE): without a
// CA file the chain passes on it, with a CA file of another CA it does not.
TEST(MariaDbTls, ACaFileIsTheOnlyTrustOfTheCheckedModes) {
  const std::string other_ca = WriteOtherCa();
  // The variable makes the system store trust the fixture's CA; TRestore unsets it on every exit
  // from the test, ASSERT failures included, and does not bring back an earlier value.
  ASSERT_EQ(setenv("SSL_CERT_FILE", testsupport::TlsMariaDbCaFile().c_str(), 1), 0);
  struct TRestore {
    ~TRestore() { unsetenv("SSL_CERT_FILE"); }
  } restore;
  for (TMySslMode mode : {TMySslMode::VerifyCa, TMySslMode::VerifyIdentity}) {
    SCOPED_TRACE(SslModeName(mode));
    TMyConnection system;
    PointAtTlsServer(system, "root", "quietlamp");
    system.SetSslMode(mode);
    // Without a CA file the system store alone passes the chain.
    EXPECT_EQ(One(system, "SELECT 1"), "1");

    TMyConnection other;
    PointAtTlsServer(other, "root", "quietlamp");
    other.SetSslMode(mode);
    other.SetSslCaFile(other_ca);
    // Once a CA file is given, the system store no longer counts, and the chain fails.
    ExpectCertificateRefused(other);
  }
}

TEST(MariaDbTls, RequiredAgainstAServerWithoutTlsIsRefused) {
  for (TMySslMode mode : {TMySslMode::Required, TMySslMode::VerifyIdentity}) {
    TMyConnection connection;
    // The empty last argument points at the plain fixture's server, which offers no TLS.
    mysqltest::Configure(connection, "root", "quietlamp", "");
    connection.SetSslMode(mode);
    if (auto e = mysqltest::Raised<EMyError>([&] { connection.Connect(); })) {
      EXPECT_EQ(e->ErrorCode(), 2026);
      EXPECT_NE(std::string(e->what()).find("does not offer TLS"), std::string::npos) << e->what();
    }
    // The server offered no TLS, so Required and VerifyIdentity are refused before any login.
    EXPECT_FALSE(connection.ServerOfferedTls());
  }
  // Preferred falls back to the plain login there.
  TMyConnection connection;
  mysqltest::Configure(connection, "root", "quietlamp", "");
  connection.SetSslMode(TMySslMode::Preferred);
  EXPECT_EQ(One(connection, "SELECT 1"), "1");
  EXPECT_EQ(connection.TlsVersion(), "");
}

TEST(MariaDbTls, AnAccountThatRequiresTlsLogsInOnlyOverTls) {
  TMyConnection connection;
  PointAtTlsServer(connection, "halvex_tls", "tlspass");
  connection.SetSslMode(TMySslMode::Preferred);
  // CURRENT_USER shows the matched account with its '%' host part.
  EXPECT_EQ(One(connection, "SELECT CURRENT_USER()"), "halvex_tls@%");

  TMyConnection plain;
  PointAtTlsServer(plain, "halvex_tls", "tlspass");
  plain.SetSslMode(TMySslMode::Disabled);
  if (auto e = mysqltest::Raised<EMyError>([&] { plain.Connect(); })) {
    // Error 1045 is the server's access refusal; since the server did offer TLS, the refusal comes
    // from the account's TLS requirement, not from the transport.
    EXPECT_EQ(e->ErrorCode(), 1045);
  }
  EXPECT_TRUE(plain.ServerOfferedTls());
}

// On a server of its own: the setting would refuse the plain connections of
// the tests that share the fixture's server.
TEST(MariaDbTls, AServerThatRequiresSecureTransportRefusesPlainTcpOnly) {
  testsupport::TScratchDir dir;  // first: removed after the server has stopped
  // A private server with TLS that also requires secure transport.
  testsupport::TPrivateMariaDb server(dir.Path(), {"--tls", "--require-secure-transport"});

  TMyConnection plain;
  PointAtTlsServer(plain, "root", "quietlamp", "127.0.0.1", server.Port());
  plain.SetSslMode(TMySslMode::Disabled);
  // MariaDB gives the refusal of a wrong password: the reader's hint names both.
  if (auto e = mysqltest::Raised<EMyError>([&] { plain.Connect(); })) {
    EXPECT_EQ(e->ErrorCode(), 1045) << e->what();
  }
  TMyConnection secure;
  PointAtTlsServer(secure, "root", "quietlamp", "127.0.0.1", server.Port());
  secure.SetSslMode(TMySslMode::Preferred);
  // Preferred takes the offered TLS, so the same account logs in.
  EXPECT_EQ(One(secure, "SELECT 1"), "1");
}

TEST(MariaDbTls, AnEd25519AccountLogsInWithItsPasswordOnly) {
  struct TCase {
    bool Tls;
    TMySslMode Mode;
  } cases[] = {{false, TMySslMode::Disabled}, {true, TMySslMode::Preferred}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Tls ? "TLS server" : "plain server");
    const auto point = [&](TMyConnection& connection, const std::string& password) {
      if (c.Tls) {
        PointAtTlsServer(connection, "halvex_ed25519", password);
      } else {
        mysqltest::Configure(connection, "halvex_ed25519", password, "");
      }
      connection.SetSslMode(c.Mode);
    };
    TMyConnection connection;
    point(connection, "edpass");
    EXPECT_EQ(One(connection, "SELECT CURRENT_USER()"), "halvex_ed25519@%");
    EXPECT_EQ(One(connection, "SELECT @@character_set_client"), "cp1251");

    TMyConnection wrong;
    // The wrong password differs only in the case of its last letter.
    point(wrong, "edpasS");
    if (auto e = mysqltest::Raised<EMyError>([&] { wrong.Connect(); })) {
      EXPECT_EQ(e->ErrorCode(), 1045);
      EXPECT_NE(std::string(e->what()).find("Access denied for user 'halvex_ed25519'"),
                std::string::npos)
          << e->what();
    }
  }
}

TEST(MariaDbTls, AnAccountOfTheLocalSocketIsRefusedOverTcp) {
  TMyConnection connection;
  // The account with an empty password is meant for the local socket, so over TCP the server
  // refuses it with its own error code rather than 1045.
  mysqltest::Configure(connection, "halvex_socket", "", "");
  if (auto e = mysqltest::Raised<EMyError>([&] { connection.Connect(); })) {
    EXPECT_EQ(e->ErrorCode(), 1698) << e->what();
  }
}

}  // namespace
