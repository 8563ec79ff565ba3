// The Windows console runner (scripts/windows) under wine against the same
// private MariaDB and stand-in as the Linux runner: the sample export over
// http and https, Ctrl-C, a refused connection and bad input give the Linux
// runner's requests, report lines, log entries and exit statuses. Wine's
// drive D: is mapped to the fixtures folder, which holds the sample's route
// maps (maps\...), and the runs start there. Skipped when the .exe has not
// been built (scripts/test --windows builds it first).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include "tests/cli/cli_harness.h"

namespace {

using namespace clitest;  // the harness is what these tests speak
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string WindowsExe() {
  const char* given = std::getenv("HALVEX_WINDOWS_CLI");
  return given && *given ? given : HALVEX_WINDOWS_CLI;
}

std::string WinePrefix() {
  const char* given = std::getenv("WINEPREFIX");
  return given && *given ? given : std::string(HALVEX_SOURCE_DIR) + "/build/wine";
}

// A Linux path as the Windows program names it: on wine's drive Z:, "/".
std::string Win(const std::string& path) { return "Z:" + path; }

// Wine's console writes CR LF line ends.
std::string WithoutCarriageReturns(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  }
  return out;
}

// Standard error with Windows paths read as Linux ones, `folder` (where
// each run has its own) as FOLDER and the log file's start time as STAMP.
std::string Comparable(std::string text, const std::string& folder) {
  text = WithoutCarriageReturns(text);
  for (size_t at; (at = text.find("Z:/")) != std::string::npos;) text.erase(at, 2);
  for (char& c : text) c = c == '\\' ? '/' : c;
  for (size_t at; !folder.empty() && (at = text.find(folder)) != std::string::npos;) {
    text.replace(at, folder.size(), "FOLDER");
  }
  static const std::regex kStamp(R"(Log_\d\d_\d\d_\d{4}_\d\d-\d\d-\d\d)");
  return std::regex_replace(text, kStamp, "Log_STAMP");
}

class WindowsCli : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!fs::exists(WindowsExe())) return;
    UseCliCommand({HALVEX_SOURCE_DIR "/scripts/wine-run", WindowsExe()});
    // The prefix is made on the first run; then D: is the fixtures folder.
    RunCli({"--version"});
    const fs::path drive = fs::path(WinePrefix()) / "dosdevices" / "d:";
    std::error_code ignored;
    fs::remove(drive, ignored);
    fs::create_directory_symlink(TCliProcess::FixturesDir(), drive);
    // And the share \\fileserver\maps is the fixtures' maps folder.
    const fs::path share = fs::path(WinePrefix()) / "dosdevices" / "unc" / "fileserver";
    fs::create_directories(share);
    fs::remove(share / "maps", ignored);
    fs::create_directory_symlink(TCliProcess::FixturesDir() + "/maps", share / "maps");
  }
  void SetUp() override {
    if (!fs::exists(WindowsExe())) GTEST_SKIP() << "no " << WindowsExe() << ": scripts/windows";
  }

  // The Linux runner with the same arguments, in the fixtures folder.
  static TCliResult RunLinux(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {HALVEX_CLI};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCommand(argv, TCliProcess::FixturesDir(), 120000);
  }
};

// The arguments of a run against `target` logging to `logs`, for each runner.
std::vector<std::string> LinuxArgs(const TStandIn& target, const TScratchDir& logs,
                                   const std::string& db = "velmora") {
  return RunArgs(target, logs.Path(), db);
}
std::vector<std::string> WindowsArgs(const TStandIn& target, const TScratchDir& logs,
                                     const std::string& db = "velmora") {
  return RunArgs(target, Win(logs.Path()), db);
}

TEST_F(WindowsCli, TheSampleExportIsTheLinuxRunnersRequestForRequestAndLineForLine) {
  TStandIn linux_target, windows_target;
  TScratchDir linux_logs, windows_logs;
  const auto on_linux = RunLinux(LinuxArgs(linux_target, linux_logs));
  const auto on_windows =
      RunCli(WindowsArgs(windows_target, windows_logs), TCliProcess::FixturesDir());
  ASSERT_EQ(on_linux.ExitStatus, 0) << on_linux.Stderr;
  ASSERT_EQ(on_windows.ExitStatus, 0) << on_windows.Stderr;

  const auto log = ReadLogFile(windows_logs.Path());
  EXPECT_EQ(log.Header, "Carvelmontrade 1.0.16");
  EXPECT_EQ(log.Entries, ReadLogFile(linux_logs.Path()).Entries);
  EXPECT_EQ(WithoutCarriageReturns(on_windows.Stdout), JoinLines(log.Entries));
  EXPECT_EQ(WithoutCarriageReturns(on_windows.Stdout), on_linux.Stdout);
  // Every request in order, the route-map uploads found through D: and the
  // start folder included.
  EXPECT_EQ(JoinLines(windows_target.Journal()),
            ReadFile(std::string(HALVEX_CLI_TESTS) + "/sample_requests.txt"));
  EXPECT_EQ(Comparable(on_windows.Stderr, windows_logs.Path()),
            Comparable(on_linux.Stderr, linux_logs.Path()));
}

TEST_F(WindowsCli, DrivesAndSharesAreOpenedAsStoredFromAnyFolder) {
  LoadSampleVariant(
      "velmora_drives",
      "UPDATE `obj` SET `s35` = 'D:\\\\maps\\\\obj1.png' WHERE `id` = 1;\n"
      "UPDATE `obj` SET `s35` = '\\\\\\\\fileserver\\\\maps\\\\obj5.jpg' WHERE `id` = 5;");
  TStandIn target;
  TScratchDir logs, elsewhere;
  const auto result = RunCli(
      With(WindowsArgs(target, logs, "velmora_drives"), {"--objects", "1, 5"}), elsewhere.Path());
  ASSERT_EQ(result.ExitStatus, 0) << result.Stderr;
  std::vector<std::string> upload_lines;
  for (const std::string& e : ReadLogFile(logs.Path()).Entries) {
    if (e.rfind("Отправляем файл: ", 0) == 0 || e.rfind("Файл не найден: ", 0) == 0) {
      upload_lines.push_back(e);
    }
  }
  EXPECT_EQ(upload_lines, (std::vector<std::string>{
                              R"(Отправляем файл: D:\\maps\\obj1.png)",
                              R"(Отправляем файл: \\\\fileserver\\maps\\obj5.jpg)",
                          }));
  const auto uploads = BodiesTo(target.Journal(), "restapi/pictures/upload/");
  ASSERT_EQ(uploads.size(), 2u);
  const std::string state = target.State();
  for (const char* name : {"\"obj1.png\"", "\"obj5.jpg\""}) {
    EXPECT_NE(state.find(name), std::string::npos) << name;
  }
}

TEST_F(WindowsCli, OverHttpsWithTheCaFileTheSampleRunsAsOverHttp) {
  TScratchDir pki;
  ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1"
                         " -addext subjectAltName=IP:127.0.0.1 -keyout " +
                         (pki / "key.pem") + " -out " + (pki / "cert.pem") + " 2>/dev/null")
                            .c_str()),
            0);
  TStandIn plain, secure({"--tls-cert", pki / "cert.pem", "--tls-key", pki / "key.pem"});
  TScratchDir plain_logs, secure_logs;
  const auto over_http = RunLinux(LinuxArgs(plain, plain_logs));
  const std::string https_url = "https://127.0.0.1:" + std::to_string(secure.Port()) + "/";
  const auto over_https = RunCli(With(WindowsArgs(secure, secure_logs),
                                      {"--url", https_url, "--ca-file", Win(pki / "cert.pem")}));
  ASSERT_EQ(over_https.ExitStatus, 0) << over_https.Stderr;
  EXPECT_EQ(ReadLogFile(secure_logs.Path()).Entries, ReadLogFile(plain_logs.Path()).Entries);
  EXPECT_EQ(secure.Journal(), plain.Journal());

  // Without the CA the certificate is not trusted: the run ends at its first request.
  TStandIn refused({"--tls-cert", pki / "cert.pem", "--tls-key", pki / "key.pem"});
  TScratchDir refused_logs;
  const std::string refused_url = "https://127.0.0.1:" + std::to_string(refused.Port()) + "/";
  const auto untrusted = RunCli(With(WindowsArgs(refused, refused_logs), {"--url", refused_url}));
  EXPECT_EQ(untrusted.ExitStatus, 1);
  const auto entries = ReadLogFile(refused_logs.Path()).Entries;
  ASSERT_FALSE(entries.empty());
  EXPECT_NE(entries.back().find("SSL negotiation failed: certificate verify failed"),
            std::string::npos)
      << entries.back();
  EXPECT_TRUE(refused.Journal().empty());
}

TEST_F(WindowsCli, PasswordsComeFromFilesWithAnyNameAndFromVariables) {
  TStandIn target({"--password", "sea-glass 7"});
  TScratchDir files;
  // Greek and Cyrillic together: no ANSI code page holds the name.
  const std::string platform_file = files / "Ω пароль.txt";
  std::ofstream(platform_file) << "sea-glass 7\r\nsecond line\n";
  std::ofstream(files / "db") << "oldpass\n";
  const std::vector<std::string> one_object = {"--db-user", "halvex_old", "--objects", "5"};
  for (const bool variables : {false, true}) {
    SCOPED_TRACE(variables ? "variables" : "files");
    if (variables) {
      ::setenv("MARIVON_PASSWORD", "sea-glass 7", 1);
      ::setenv("HALVEX_DB_PASSWORD", "oldpass", 1);
    }
    std::system(
        ("/usr/bin/python3 " + std::string(HALVEX_STANDIN) + " reset --state " + target.StateFile())
            .c_str());
    TScratchDir logs;
    std::vector<std::string> args = With(WindowsArgs(target, logs), one_object);
    if (!variables) {
      args = With(args,
                  {"--password-file", Win(platform_file), "--db-password-file", Win(files / "db")});
    }
    const auto result = RunCli(args);
    ::unsetenv("MARIVON_PASSWORD");
    ::unsetenv("HALVEX_DB_PASSWORD");
    EXPECT_EQ(result.ExitStatus, 0) << result.Stdout << result.Stderr;
    EXPECT_EQ(SummaryOf(ReadLogFile(logs.Path()).Entries), Summary(1, 1, "", {kSampleWarnings[0]}));
  }
}

TEST_F(WindowsCli, CtrlCStopsBeforeTheNextObjectAndTheSummaryIsWritten) {
  TStandIn target({"--delay-ms", "1000", "--path", "restapi/objects/obj-card-save/"});
  TScratchDir logs;
  TCliProcess run(WindowsArgs(target, logs));
  ASSERT_TRUE(run.WaitForOutput("URI: restapi/objects/obj-card-save/", 60000));
  run.Interrupt();
  const auto result = run.Wait();
  EXPECT_EQ(result.ExitStatus, 1) << result.Stderr;
  const auto entries = ReadLogFile(logs.Path()).Entries;
  EXPECT_EQ(WithoutCarriageReturns(result.Stdout), JoinLines(entries));
  EXPECT_EQ(SummaryOf(entries), Summary(12, 1, "", {}));
  EXPECT_EQ(BodiesTo(target.Journal(), "restapi/objects/create-standalone/").size(), 1u);
  // The resume command names the Windows program and its log.
  EXPECT_NE(result.Stderr.find("--resume"), std::string::npos) << result.Stderr;
}

TEST_F(WindowsCli, ARefusedConnectionIsSocketError10061AsOnLinux) {
  TStandIn linux_target, windows_target;
  linux_target.Stop();  // their ports are refused from now on
  windows_target.Stop();
  TScratchDir linux_logs, windows_logs;
  const auto on_linux = RunLinux(LinuxArgs(linux_target, linux_logs));
  const auto on_windows = RunCli(WindowsArgs(windows_target, windows_logs));
  EXPECT_EQ(on_windows.ExitStatus, 1);
  EXPECT_EQ(on_windows.ExitStatus, on_linux.ExitStatus);
  const auto entries = ReadLogFile(windows_logs.Path()).Entries;
  EXPECT_EQ(entries, ReadLogFile(linux_logs.Path()).Entries);
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back(), "ОШИБКА СВЯЗИ С СЕРВЕРОМ: Socket Error # 10061\r\nConnection refused.");
}

// Bad input: both runners give the same report lines and exit status.
struct TBadInput {
  const char* Name;
  const char* Sql;                // run on a copy of the sample of the case's own, or ""
  std::vector<std::string> Args;  // "SCRATCH/x" stands for a file of the test's scratch folder
  bool SameStandardError;         // false where the system's own words for a file error differ
};

void PrintTo(const TBadInput& input, std::ostream* out) { *out << input.Name; }

class WindowsCliBadInput : public WindowsCli, public testing::WithParamInterface<TBadInput> {};

TEST_P(WindowsCliBadInput, GivesTheLinuxLinesAndExitStatus) {
  const TBadInput& input = GetParam();
  // A copy per case: cases run side by side under ctest -j.
  const std::string db = *input.Sql ? "velmora_bad_" + std::string(input.Name) : "velmora";
  if (*input.Sql) LoadSampleVariant(db, input.Sql);
  TScratchDir scratch;
  std::ofstream(scratch / "file") << "not a folder, not PEM\n";
  auto with_scratch = [&](bool windows) {
    std::vector<std::string> args;
    for (std::string a : input.Args) {
      if (a.rfind("SCRATCH/", 0) == 0)
        a = (windows ? Win(scratch.Path()) : scratch.Path()) + a.substr(7);
      args.push_back(a);
    }
    return args;
  };
  TStandIn linux_target, windows_target;
  TScratchDir linux_logs, windows_logs;
  const auto on_linux =
      RunLinux(With(LinuxArgs(linux_target, linux_logs, db), with_scratch(false)));
  const Clock::time_point start = Clock::now();
  const auto on_windows =
      RunCli(With(WindowsArgs(windows_target, windows_logs, db), with_scratch(true)));
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(90));
  EXPECT_EQ(on_windows.ExitStatus, on_linux.ExitStatus) << on_windows.Stderr;
  // A line may name a file of the log folder (the migration's state that
  // cannot be made there): the folders and separators differ.
  EXPECT_EQ(Comparable(on_windows.Stdout, windows_logs.Path()),
            Comparable(on_linux.Stdout, linux_logs.Path()));
  EXPECT_EQ(windows_target.Journal(), linux_target.Journal());
  const std::string windows_stderr = Comparable(on_windows.Stderr, windows_logs.Path());
  const std::string linux_stderr = Comparable(on_linux.Stderr, linux_logs.Path());
  if (input.SameStandardError) {
    EXPECT_EQ(Comparable(windows_stderr, scratch.Path()), Comparable(linux_stderr, scratch.Path()));
  } else {
    EXPECT_NE(windows_stderr.find("cannot be written"), std::string::npos) << windows_stderr;
    EXPECT_NE(linux_stderr.find("cannot be written"), std::string::npos) << linux_stderr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowsCliBadInput,
    testing::Values(
        // A route map whose path no system can open: not found, the run goes on.
        TBadInput{"UnreadableRouteMapPath",
                  "UPDATE `obj` SET `s35` = 'maps\\\\<no|such>?.png' WHERE `id` = 1;",
                  {"--objects", "1"},
                  true},
        // A share whose server does not answer: not found after a bounded wait.
        TBadInput{"ShareWithoutAnswer",
                  "UPDATE `obj` SET `s35` = '\\\\\\\\halvex-no-such-host.invalid\\\\maps\\\\a.png' "
                  "WHERE `id` = 1;",
                  {"--objects", "1"},
                  true},
        // Nothing can be made below a regular file.
        TBadInput{"LogFolderThatCannotBeWritten",
                  "",
                  {"--objects", "1", "--log-dir", "SCRATCH/file/logs"},
                  false},
        TBadInput{"CaFileThatIsNotPem", "", {"--ca-file", "SCRATCH/file"}, true}),
    [](const testing::TestParamInfo<TBadInput>& info) { return info.param.Name; });

}  // namespace
