// The console runner's command line, through the program itself.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/cli/cli_harness.h"

using clitest::RunCli;

// Each case is run alone from the fixtures folder and must end with exit status 2, this exact line
// on standard error and nothing on standard output. The case that gives both a bad port and a bad
// prefix expects only the port message, so the port is checked first and only one message is
// reported.
TEST(CliOptions, PortAndPrefixAreCheckedWithTheWindowsRuleAndMessages) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--db-port", "33a"}, "Imput correct MySQL port\n"},
      {{"--db-port=3306 "}, "Imput correct MySQL port\n"},
      {{"--db-port", "99999999999"}, "Imput correct MySQL port\n"},
      {{"--prefix", "x"}, "Imput correct object prefix\n"},
      {{"--db-port", "bad", "--prefix", "bad"}, "Imput correct MySQL port\n"},
      {{"--prefix", ""}, "Imput correct object prefix\n"},
  };
  // "--db-port=3306 " is a single argument with a trailing space, so the attached-value form must
  // be refused too when the value is not purely digits.
  for (const auto& c : cases) {
    const auto result = RunCli(c.args);
    // The first argument is streamed with each expectation so a failure names its case.
    EXPECT_EQ(result.ExitStatus, 2) << c.args[0];
    EXPECT_EQ(result.Stderr, c.message) << c.args[0];
    EXPECT_EQ(result.Stdout, "");
  }
}

// These cases check only for status 2 and some text on standard error, not its wording: an unknown
// option, an option without its value, values out of range or of the wrong type, a malformed user
// name and a stray positional word.
TEST(CliOptions, UnknownOrIncompleteOptionsAreRefused) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--bogus"},
                                             {"--url"},
                                             {"--geocoder", "Bing"},
                                             {"--read-timeout", "-1"},
                                             {"--parallel", "0"},
                                             {"--parallel", "33"},
                                             {"--parallel", "four"},
                                             {"--check=yes"},
                                             {"--url", ""},
                                             {"--user", "\xC0\xC1"},
                                             {"stray"}}) {
    const auto result = RunCli(args);
    EXPECT_EQ(result.ExitStatus, 2) << args[0];
    // Any non-empty standard error passes here, so the messages for these cases can change without
    // breaking this test.
    EXPECT_NE(result.Stderr, "") << args[0];
  }
}

// Each list holds no usable item: an open range, letters, bare separators, or a negative number
// with an open range. Each must be refused with the same message and an empty standard output,
// instead of falling back to exporting every object.
TEST(CliOptions, AnObjectListWithoutAValidItemIsRefusedNotTakenForEveryObject) {
  for (const char* list : {"1-", "abc", " , ", "-7, 3-"}) {
    const auto result = RunCli({"--objects", list});
    EXPECT_EQ(result.ExitStatus, 2) << list;
    EXPECT_EQ(result.Stderr, "Input correct object list\n") << list;
    EXPECT_EQ(result.Stdout, "");
  }
}

// These combinations must be refused before any work starts: options that contradict each other,
// --sync and --resume each without a log, --resend-uncertain on its own, and a mapping file in a
// folder that does not exist.
TEST(CliOptions, OptionsThatCannotWorkAreRefusedBeforeTheRun) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--check", "--resume", "x.log"},
                                             {"--check", "--mapping", "m.csv"},
                                             {"--sync", "x.log", "--resume", "x.log"},
                                             {"--sync", "x.log", "--check", "--mapping", "m.csv"},
                                             {"--sync"},
                                             {"--resend-uncertain"},
                                             {"--resume"},
                                             {"--mapping", "/nonexistent-folder/m.csv"}}) {
    const auto result = RunCli(args);
    EXPECT_EQ(result.ExitStatus, 2) << args[0];
    EXPECT_NE(result.Stderr, "") << args[0];
  }
}

TEST(CliOptions, HelpListsEveryOption) {
  const auto result = RunCli({"--help"});
  EXPECT_EQ(result.ExitStatus, 0);
  // find matches substrings, so a short name such as "--password" is satisfied by
  // "--password-file" or "--db-password" anywhere in the help. The entries without dashes check
  // that the help names the environment variables, the ssl mode value and the authentication
  // plugins.
  for (const char* option : {"--db-host",
                             "--db-port",
                             "--db-name",
                             "--db-user",
                             "--db-password",
                             "--url",
                             "--user",
                             "--password",
                             "--prefix",
                             "--geocoder",
                             "--objects",
                             "--log-dir",
                             "--read-timeout",
                             "--parallel",
                             "--keep-alive",
                             "--password-file",
                             "--db-password-file",
                             "MARIVON_PASSWORD",
                             "HALVEX_DB_PASSWORD",
                             "--ca-file",
                             "--version",
                             "--check",
                             "--resume",
                             "--resend-uncertain",
                             "--sync",
                             "--mapping",
                             "--db-ssl-mode",
                             "verify-identity",
                             "--db-ca-file",
                             "--db-server-public-key",
                             "--guard-passwords",
                             "client_ed25519",
                             "caching_sha2_password"}) {
    EXPECT_NE(result.Stdout.find(option), std::string::npos) << option;
  }
}

// Files and values that cannot be used: exit status 2, the option and the
// file named on standard error, nothing run.
TEST(CliOptions, FilesAndSourceProtectionThatCannotWorkAreRefusedByName) {
  // The scratch folder is the missing files' parent and also the directory passed where a file is
  // expected.
  clitest::TScratchDir dir;
  const std::string empty_pem = dir / "empty.pem";
  // The temporary stream writes and closes at the end of the statement, so the file exists with
  // its text before any run reads it.
  std::ofstream(empty_pem) << "no certificate here\n";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--ca-file", dir / "missing.pem"},
       "--ca-file " + (dir / "missing.pem") + ": cannot be read (No such file or directory)\n"},
      {{"--ca-file", empty_pem}, "--ca-file " + empty_pem + ": holds no PEM certificate\n"},
      {{"--password-file", dir / "none"},
       "--password-file " + (dir / "none") + ": cannot be read (No such file or directory)\n"},
      {{"--db-password-file", dir.Path()},
       "--db-password-file " + dir.Path() + ": cannot be read (Is a directory)\n"},
      {{"--db-ssl-mode", "sometimes"},
       "--db-ssl-mode: disabled, preferred, required, verify-ca or verify-identity\n"},
      {{"--db-ssl-mode", "required", "--db-ca-file", empty_pem},
       "--db-ca-file: only with --db-ssl-mode verify-ca or verify-identity\n"},
      {{"--db-ca-file", empty_pem}, "--db-ca-file " + empty_pem + ": holds no PEM certificate\n"},
      {{"--db-server-public-key", empty_pem},
       "--db-server-public-key " + empty_pem +
           ": holds no RSA public key in PEM (BEGIN PUBLIC KEY)\n"},
      {{"--guard-passwords", dir.Path()},
       "--guard-passwords " + dir.Path() + ": cannot be read (Is a directory)\n"},
  };
  // The expected messages embed the C library's error text, "No such file or directory" and "Is a
  // directory", so they assume that wording.
  for (const auto& c : cases) {
    const auto result = RunCli(c.args);
    EXPECT_EQ(result.ExitStatus, 2) << c.args[0];
    EXPECT_EQ(result.Stderr, c.message);
    EXPECT_EQ(result.Stdout, "");
  }
}

TEST(CliOptions, VersionNamesTheProgramAndItsVersion) {
  const auto result = RunCli({"--version"});
  EXPECT_EQ(result.ExitStatus, 0);
  // HALVEX_VERSION has to be a string literal, since it is joined to the surrounding literals at
  // compile time.
  EXPECT_EQ(result.Stdout, "halvex-export-cli " HALVEX_VERSION "\n");
}
