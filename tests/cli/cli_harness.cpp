// The end-to-end helpers: scratch folders, the stand-in, the runner process,
// the log file and the journal.
#include "tests/cli/cli_harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/text_codec.h"
#include "tests/support/mariadb_env.h"

namespace clitest {

namespace {

using Clock = std::chrono::steady_clock;

// Starts `argv` with standard output and error in the given files (or
// inherited when empty), in folder `cwd`.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& cwd,
            const std::string& out_file, const std::string& err_file) {
  // The pointer array is built before fork, so the child only calls chdir, open, dup2, close,
  // execv and _exit; the pointers stay valid because `argv` outlives the call.
  std::vector<char*> raw;
  for (const std::string& a : argv) raw.push_back(const_cast<char*>(a.c_str()));
  // execv does no PATH search, so argv[0] must be a path, which is why the python3 command lines
  // below name /usr/bin/python3.
  raw.push_back(nullptr);
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A chdir or open failure exits with 126 and a failed execv with 127; WaitChild reports these
    // as ordinary exit statuses.
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    auto redirect = [](const std::string& file, int fd) {
      if (file.empty()) return;
      // O_TRUNC empties a file left over from an earlier use of the same path.
      int f = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (f < 0) ::_exit(126);
      ::dup2(f, fd);
      ::close(f);
    };
    redirect(out_file, 1);
    redirect(err_file, 2);
    ::execv(raw[0], raw.data());
    ::_exit(127);
  }
  return pid;
}

// Waits for the child for at most `timeout_ms`; kills it after that.
int WaitChild(pid_t pid, int timeout_ms) {
  // Polls every 10 ms with WNOHANG; returns the exit code, or -1 when waitpid fails, when the
  // child ended by a signal, or when the deadline passes (the child is then killed, reaped and a
  // test failure is added).
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  while (true) {
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return -1;
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      ADD_FAILURE() << "child " << pid << " killed after " << timeout_ms << " ms";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a short helper command and returns its standard output.
std::string Capture(const std::vector<std::string>& argv) {
  // Output goes to files in a scratch folder, which is removed when the function returns; the
  // failure message uses argv[1] and argv[2], so callers pass at least three elements.
  TScratchDir dir;
  pid_t pid = Spawn(argv, "", dir / "out", dir / "err");
  if (WaitChild(pid, 30000) != 0) {
    ADD_FAILURE() << argv[1] << " " << argv[2] << " failed: " << ReadFile(dir / "err");
  }
  return ReadFile(dir / "out");
}

// getline drops each newline: "a\n\nb\n" gives "a", "", "b" with no trailing empty element.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

TStandIn::TStandIn(const std::vector<std::string>& extra_args) : FState(FDir / "state.json") {
  const std::string port_file = FDir / "port";
  std::vector<std::string> argv = {
      "/usr/bin/python3", HALVEX_STANDIN, "serve", "--state", FState, "--port", "0",
      "--port-file",      port_file};
  argv.insert(argv.end(), extra_args.begin(), extra_args.end());
  FPid = Spawn(argv, "", FDir / "stdout", FDir / "stderr");
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (FPort == 0) {
    FPort = std::atoi(ReadFile(port_file).c_str());
    if (FPort != 0) break;
    if (Clock::now() >= deadline || ::waitpid(FPid, nullptr, WNOHANG) == FPid) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
      throw std::runtime_error("the stand-in did not start: " + ReadFile(FDir / "stderr"));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

TStandIn::~TStandIn() { Stop(); }

std::string TStandIn::Url() const { return "http://127.0.0.1:" + std::to_string(FPort); }

void TStandIn::Stop() {
  if (FPid <= 0) return;
  ::kill(FPid, SIGTERM);
  ::kill(FPid, SIGCONT);  // a paused stand-in sees its SIGTERM only once it runs again
  WaitChild(FPid, 10000);
  FPid = -1;
}

void TStandIn::Pause() const { ::kill(FPid, SIGSTOP); }

void TStandIn::Resume() const { ::kill(FPid, SIGCONT); }

// Runs synchronously against the state file; a nonzero exit becomes a test failure through
// Capture.
void TStandIn::Fail(const std::vector<std::string>& fault_args) const {
  std::vector<std::string> argv = {"/usr/bin/python3", HALVEX_STANDIN, "fail", "--state", FState};
  argv.insert(argv.end(), fault_args.begin(), fault_args.end());
  Capture(argv);
}

std::vector<std::string> TStandIn::Journal() const {
  return SplitLines(Capture(
      {"/usr/bin/python3", HALVEX_STANDIN, "journal", "--state", FState, "--format", "lines"}));
}

std::vector<std::string> TStandIn::Accepted() const {
  return SplitLines(Capture(
      {"/usr/bin/python3", HALVEX_STANDIN, "journal", "--state", FState, "--format", "accepted"}));
}

std::string TStandIn::State() const {
  return Capture({"/usr/bin/python3", HALVEX_STANDIN, "state", "--state", FState});
}

namespace {

// The numbers after `key` in each line of the file `path` that has one.
std::vector<int> NumbersAfter(const std::string& path, const std::string& key) {
  // atoi reads the digits right after `key`: a line holding "\"connection\": 3," gives 3; lines
  // without the key are skipped.
  std::vector<int> numbers;
  for (const std::string& line : SplitLines(ReadFile(path))) {
    const size_t at = line.find(key);
    if (at != std::string::npos) numbers.push_back(std::atoi(line.c_str() + at + key.size()));
  }
  return numbers;
}

// The function-local static holds the command prefix for every later TCliProcess in the program;
// it starts as HALVEX_CLI alone.
std::vector<std::string>& CliCommand() {
  static std::vector<std::string> command = {HALVEX_CLI};
  return command;
}

}  // namespace

// Reads the journal file next to the state directly, one number per journal line that carries a
// connection, in file order.
std::vector<int> TStandIn::RequestConnections() const {
  return NumbersAfter(FState + ".journal", "\"connection\": ");
}

// One flag per line of the connections file, true where that line holds "\"resumed\": true".
std::vector<bool> TStandIn::ConnectionsResumed() const {
  std::vector<bool> resumed;
  for (const std::string& line : SplitLines(ReadFile(FState + ".connections"))) {
    resumed.push_back(line.find("\"resumed\": true") != std::string::npos);
  }
  return resumed;
}

namespace {

// All output is discarded; any nonzero status throws with the command in the message.
void RunQuietly(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

}  // namespace

TTestPki::TTestPki() {
  RunQuietly(
      "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=halvex-test-ca"
      " -keyout " +
      Path("ca.key") + " -out " + Path("ca.pem"));
  Issue("good", "IP:127.0.0.1,DNS:localhost", "2");
  Issue("other", "DNS:elsewhere.test", "2");
  Issue("expired", "IP:127.0.0.1,DNS:localhost", "-1");
}

void TTestPki::Issue(const std::string& name, const std::string& alt_names,
                     const std::string& days) {
  // Writes the subjectAltName extension file; the x509 step reads it with -extfile.
  std::ofstream(Path(name + ".ext")) << "subjectAltName=" << alt_names << "\n";
  RunQuietly("openssl req -newkey rsa:2048 -nodes -subj /CN=" + name + " -keyout " +
             Path(name + ".key") + " -out " + Path(name + ".csr"));
  // -CAcreateserial creates the CA's serial file on first use.
  RunQuietly("openssl x509 -req -in " + Path(name + ".csr") + " -CA " + Path("ca.pem") +
             " -CAkey " + Path("ca.key") + " -CAcreateserial -days " + days + " -extfile " +
             Path(name + ".ext") + " -out " + Path(name + ".pem"));
}

// Built on first call and reused, so openssl runs once per test program.
const TTestPki& Pki() {
  static const TTestPki pki;
  return pki;
}

void UseCliCommand(std::vector<std::string> command) { CliCommand() = std::move(command); }

// Starts the process immediately without waiting; output goes to files in FDir, read later by
// StdoutSoFar and Wait.
TCliProcess::TCliProcess(const std::vector<std::string>& args, const std::string& cwd) {
  std::vector<std::string> argv = CliCommand();
  argv.insert(argv.end(), args.begin(), args.end());
  FPid = Spawn(argv, cwd, FDir / "stdout", FDir / "stderr");
}

// A process never waited for, for example after a failed ASSERT, is killed and reaped, so no child
// outlives the test.
TCliProcess::~TCliProcess() {
  if (FPid > 0) {
    ::kill(FPid, SIGKILL);
    ::waitpid(FPid, nullptr, 0);
  }
}

std::string TCliProcess::FixturesDir() { return HALVEX_FIXTURES; }

std::string TCliProcess::StdoutSoFar() const { return ReadFile(FDir / "stdout"); }

// Polls the output file every 5 ms; waitid with WNOWAIT detects an exit without reaping, so Wait
// can still collect the status, and one last read catches output written just before the exit.
bool TCliProcess::WaitForOutput(const std::string& text, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    if (StdoutSoFar().find(text) != std::string::npos) return true;
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(FPid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == FPid) {
      return StdoutSoFar().find(text) != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

void TCliProcess::Interrupt() const { ::kill(FPid, SIGINT); }

void TCliProcess::Terminate() const { ::kill(FPid, SIGTERM); }

void TCliProcess::Kill() const { ::kill(FPid, SIGKILL); }

// FPid -1 afterwards lets the destructor skip the kill; the output files are read only after the
// child has ended, so they are complete.
TCliResult TCliProcess::Wait(int timeout_ms) {
  TCliResult result;
  result.ExitStatus = WaitChild(FPid, timeout_ms);
  FPid = -1;
  result.Stdout = ReadFile(FDir / "stdout");
  result.Stderr = ReadFile(FDir / "stderr");
  return result;
}

TCliResult RunCli(const std::vector<std::string>& args, const std::string& cwd) {
  return TCliProcess(args, cwd).Wait();
}

// Runs `argv` as given, without the CliCommand prefix; argv[0] must be a path, as Spawn uses
// execv.
TCliResult RunCommand(const std::vector<std::string>& argv, const std::string& cwd,
                      int timeout_ms) {
  TScratchDir dir;
  TCliResult result;
  result.ExitStatus = WaitChild(Spawn(argv, cwd, dir / "stdout", dir / "stderr"), timeout_ms);
  result.Stdout = ReadFile(dir / "stdout");
  result.Stderr = ReadFile(dir / "stderr");
  return result;
}

std::vector<std::string> RunArgs(const TStandIn& target, const std::string& log_dir,
                                 const std::string& db) {
  return {"--db-port",      std::to_string(testsupport::MariaDbEnv().Port),
          "--db-name",      db,
          "--url",          target.Url(),
          "--log-dir",      log_dir,
          "--read-timeout", "20000"};
}

// Only accepted requests containing "create" count. The key defaults to the text up to the first
// space after index 5, which skips the space after "POST" and gives "POST /target"; when the
// request holds "extId": or "login":", the key becomes that member up to the next comma, and login
// wins if both are present, so a repeated create shows as a count of 2.
std::map<std::string, int> CreatesOn(const TStandIn& target) {
  std::map<std::string, int> made;
  for (const std::string& request : target.Accepted()) {
    if (request.find("create") == std::string::npos) continue;
    std::string key = request.substr(0, request.find(' ', 5));
    for (const char* member : {"\"extId\": ", "\"login\":\""}) {
      const size_t at = request.find(member);
      if (at != std::string::npos) key = request.substr(at, request.find(',', at) - at);
    }
    ++made[key];
  }
  return made;
}

// Matches on name only: the prefix "Log_" and the extension ".log".
bool IsRunLogFile(const std::filesystem::path& file) {
  return file.filename().string().rfind("Log_", 0) == 0 && file.extension() == ".log";
}

// Exactly one run log must exist; otherwise a failure is added and "" is returned, which
// ReadLogFile treats as no file.
std::string LogFileIn(const std::string& dir) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (IsRunLogFile(entry.path())) files.push_back(entry.path().string());
  }
  if (files.size() != 1) {
    ADD_FAILURE() << files.size() << " log files in " << dir;
    return {};
  }
  return files[0];
}

TLogFile ReadLogFile(const std::string& dir) {
  const std::string file = LogFileIn(dir);
  if (file.empty()) return {};
  // The name check is a non-fatal expectation; the file is parsed either way.
  static const std::regex kName(R"(Log_\d\d_\d\d_\d{4}_\d\d-\d\d-\d\d\.log)");
  EXPECT_TRUE(std::regex_match(std::filesystem::path(file).filename().string(), kName)) << file;
  return ReadLogFileAt(file);
}

TLogFile ReadLogFileAt(const std::string& file) {
  TLogFile log;
  const std::string text = ReadFile(file);
  const size_t header_end = text.find("\r\n");
  // Without a CR LF the result has an empty header and no entries.
  if (header_end == std::string::npos) return log;
  log.Header = text.substr(0, header_end);
  // An entry is a stamp, its text and CR LF; texts may hold CR LF of their own,
  // so an entry ends only where the next stamp begins.
  static const std::regex kStamp(R"(\r\n\d\d\.\d\d\.\d{4}  \d\d:\d\d:\d\d:\d{3} )");
  // "dd.mm.yyyy" is 10 characters, plus 2 spaces, the 12-character time, and 1 space, giving 25.
  const size_t stamp_length = 25;  // "dd.mm.yyyy  hh:nn:ss:zzz "
  std::vector<size_t> starts;
  // Keeping the header's CR LF means the first stamp is preceded by CR LF like all the others, so
  // the single pattern finds every entry.
  const std::string body = text.substr(header_end);  // begins with the header's CR LF
  for (std::sregex_iterator it(body.begin(), body.end(), kStamp), end; it != end; ++it) {
    starts.push_back(static_cast<size_t>(it->position()));
  }
  for (size_t i = 0; i < starts.size(); ++i) {
    // `from` skips the CR LF and the stamp; `to` is the next stamp's CR LF or the file's final CR
    // LF. For body "\r\n" + stamp + "abc\r\n", start 0 gives from 27 and to size-2, so the entry
    // is "abc".
    const size_t from = starts[i] + 2 + stamp_length;
    const size_t to = i + 1 < starts.size() ? starts[i + 1] : body.size() - 2;
    // Converted with platform::Cp1251ToUtf8 so entries compare with the UTF-8 literals in the
    // tests.
    log.Entries.push_back(platform::Cp1251ToUtf8(body.substr(from, to - from)));
  }
  EXPECT_EQ(body.substr(body.size() - 2), "\r\n");
  return log;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string out;
  // Every line, the last included, ends in "\n", so the result equals standard output only if each
  // printed line ends with a newline.
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::vector<std::string> EntriesAlsoPrinted(const TCliResult& result, const std::string& dir) {
  std::vector<std::string> entries = ReadLogFile(dir).Entries;
  // A mismatch is recorded but the log entries are still returned for the caller's own checks.
  EXPECT_EQ(result.Stdout, JoinLines(entries));
  return entries;
}

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<std::string> BodiesTo(const std::vector<std::string>& journal,
                                  const std::string& path) {
  // The trailing space makes the match exact, so a path that is a prefix of another path does not
  // also match it.
  const std::string head = "POST /" + path + " ";
  std::vector<std::string> bodies;
  for (const std::string& line : journal) {
    if (line.rfind(head, 0) == 0) bodies.push_back(line.substr(head.size()));
  }
  return bodies;
}

std::vector<std::string> SummaryOf(const std::vector<std::string>& entries) {
  // From the first kRule to the end; empty when no kRule exists.
  auto it = std::find(entries.begin(), entries.end(), kRule);
  return std::vector<std::string>(it, entries.end());
}

std::vector<std::string> Summary(int total, int exported, const std::string& failed,
                                 const std::vector<std::string>& warnings) {
  std::vector<std::string> lines = {
      kRule,
      "ЭКСПОРТ ОБЪЕКТОВ ЗАВЕРШЕН",
      kRule,
      "Полное количество объектов: " + std::to_string(total),
      "Количество экспортированных объектов: " + std::to_string(exported),
      "Список не экспортированных объектов: " + failed,
      kRule,
      "Количество предупреждений: " + std::to_string(warnings.size()),
      kRule};
  // The warnings and their closing rule appear only when there are warnings: 9 lines with none, 13
  // with three.
  if (!warnings.empty()) {
    lines.insert(lines.end(), warnings.begin(), warnings.end());
    lines.push_back(kRule);
  }
  return lines;
}

// The sample's warnings in summary order; each "\\\\" in these literals is two backslash
// characters in the expected text.
const std::vector<std::string> kSampleWarnings = {
    "ПРЕДУПРЕЖДЕНИЕ: У ОБЪЕКТА СОВПАДАЮТ НОМЕРА СИМ-КАРТ: 5: 89160000005",
    "ПРЕДУПРЕЖДЕНИЕ: ОБЪЕКТ 7 ИМЕЕТ УЖЕ СУЩЕСТВУЮЩИЕ В СИСТЕМЕ НОМЕРА СИМ-КАРТ: 89161234567  ",
    "ПРЕДУПРЕЖДЕНИЕ: НЕ НАЙДЕН ФАЙЛ С КАРТОЙ ПРОЕЗДА D:\\\\Halvex\\\\maps\\\\missing.png ДЛЯ "
    "ОБЪЕКТА 7",
};

}  // namespace clitest
