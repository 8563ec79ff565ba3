// The console runner against the MariaDB that offers TLS: the same report
// over a checked TLS connection as over plain TCP, the notice on standard
// error, and a run whose guard accounts get passwords of their own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tests/cli/cli_harness.h"
#include "tests/support/mariadb_env.h"

using clitest::RunCli;

namespace {

// The port of the MariaDB test server that offers TLS is appended, so every run reaches that
// server.
std::vector<std::string> OnTlsServer(std::vector<std::string> args) {
  args.push_back("--db-port");
  args.push_back(std::to_string(testsupport::TlsMariaDbEnv().Port));
  return args;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search restarts one character after each match, so overlapping occurrences are counted
  // too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

}  // namespace

TEST(CliSourceTls, ACheckedTlsConnectionGivesTheReportOfPlainTcpAndSaysSoOnce) {
  clitest::TScratchDir logs;
  // Both runs write to the same log directory; only their standard output and standard error are
  // compared.
  const auto plain =
      RunCli(OnTlsServer({"--check", "--log-dir", logs.Path(), "--db-ssl-mode", "disabled"}));
  const auto secure =
      RunCli(OnTlsServer({"--check", "--log-dir", logs.Path(), "--db-ssl-mode", "verify-identity",
                          "--db-ca-file", testsupport::TlsMariaDbCaFile()}));
  EXPECT_EQ(plain.ExitStatus, 0) << plain.Stderr;
  EXPECT_EQ(secure.ExitStatus, 0) << secure.Stderr;
  EXPECT_EQ(secure.Stdout, plain.Stdout);
  // The notice about an unencrypted connection must appear exactly once, not once per query.
  EXPECT_EQ(Count(plain.Stderr, "database connection not encrypted: ssl mode disabled\n"), 1u)
      << plain.Stderr;
  // The "TLSv1." prefix matches any TLS 1.x version that gets negotiated.
  EXPECT_EQ(Count(secure.Stderr, "halvex-export-cli: database connection encrypted, TLSv1."), 1u)
      << secure.Stderr;
  EXPECT_NE(secure.Stderr.find("certificate and host name checked"), std::string::npos);
}

TEST(CliSourceTls, GuardAccountsGetThePasswordsTheFileKeeps) {
  clitest::TStandIn target;
  clitest::TScratchDir logs;
  const std::string file = logs / "guards.csv";
  auto args = OnTlsServer(clitest::RunArgs(target, logs.Path()));
  args.push_back("--guard-passwords");
  args.push_back(file);
  const auto result = RunCli(args);
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;

  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "login,password");
  std::vector<std::pair<std::string, std::string>> rows;
  while (std::getline(in, line)) {
    // Each line is split at its first comma, so any later comma stays part of the password.
    rows.emplace_back(line.substr(0, line.find(',')), line.substr(line.find(',') + 1));
  }
  ASSERT_FALSE(rows.empty());
  struct stat st {};
  ::stat(file.c_str(), &st);
  // The password file must be readable and writable by its owner only.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::ostringstream journal;
  for (const std::string& request : target.Accepted()) journal << request << "\n";
  for (const auto& [login, password] : rows) {
    EXPECT_GE(password.size(), 16u);
    // Each login and password pair must appear in the accepted requests in exactly this JSON form,
    // so the file keeps the passwords that were actually sent.
    EXPECT_NE(journal.str().find("\"login\":\"" + login + "\", \"password\":\"" + password + "\""),
              std::string::npos)
        << login;
  }
  EXPECT_EQ(journal.str().find("h8r2k5w9m3q"), std::string::npos);
}
