// The console runner's run modes: setting them up, the log name of a
// resumed run or a sync, the command that finishes a run and the exit
// status.
#include "app/resume_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/unfinished_run.h"
#include "export/db_run_source.h"
#include "export/ethread.h"
#include "export/migration_open.h"
#include "export/run_log_reader.h"
#include "log/log_location.h"
#include "platform/files.h"

namespace {

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Quoted for a POSIX shell (on Windows for cmd and PowerShell, in double
// quotes) unless it holds only characters no shell treats specially.
std::string ShellWord(const std::string& word) {
  bool plain = !word.empty();
  for (const char c : word) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_' || c == '.' || c == '/' || c == ':' || c == '=' ||
                      c == ',' || c == '+' || c == '@' || (c == '\\' && kWindows);
    if (!safe) plain = false;
  }
  if (plain) return word;
  if (kWindows) {
    std::string quoted = "\"";
    for (const char c : word) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    return quoted + "\"";
  }
  std::string quoted = "'";
  for (const char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// `file_name` as an absolute name, so that a later resume finds it from
// any folder.
std::string AbsoluteName(const std::string& file_name) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file_name, error);
  return error ? file_name : absolute.lexically_normal().string();
}

// Empty when `file_name` can be written (an existing file is left as it
// is); otherwise why not, for standard error.
std::string UnwritableReason(const std::string& file_name) {
  const bool existed = platform::FileExists(file_name);
  std::FILE* file = std::fopen(file_name.c_str(), "a");
  if (!file) return std::strerror(errno);
  std::fclose(file);
  if (!existed) std::remove(file_name.c_str());
  return {};
}

// The shell command that finishes a run: `program`, the arguments as given
// without any --resume or --sync, then `option` ("--resume" or "--sync")
// and `log_file`, each quoted for a POSIX shell where it needs it.
std::string FollowUpCommand(const std::string& program, const std::vector<std::string>& args,
                            const std::string& option, const std::string& log_file) {
  std::string command = ShellWord(program);
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--resume" || args[i] == "--sync") {
      ++i;  // and its value
      continue;
    }
    if (args[i].rfind("--resume=", 0) == 0 || args[i].rfind("--sync=", 0) == 0) continue;
    command += " " + ShellWord(args[i]);
  }
  return command + " " + option + " " + ShellWord(log_file);
}

}  // namespace

TRunSettings RunSettingsOf(const TCliOptions& options) {
  TRunSettings settings;
  settings.Db = options.Db;
  settings.Url = options.Url;
  settings.User = options.User;
  settings.Password = options.Password;
  settings.ObjPrefix = options.ObjPrefix;
  settings.Scode = options.Scode;
  settings.ReadTimeout = options.ReadTimeout;
  settings.Parallel = options.Parallel;
  settings.KeepAlive = options.KeepAlive;
  if (!options.SyncLog.empty()) {
    settings.Mode = options.CheckOnly ? TRunMode::SyncPlan : TRunMode::Sync;
  } else {
    settings.Mode = options.CheckOnly           ? TRunMode::Check
                    : options.ResumeLog.empty() ? TRunMode::Export
                                                : TRunMode::Resume;
  }
  settings.ResendUncertain = options.ResendUncertain;
  settings.MappingFile = options.MappingFile;
  settings.MapsFolder = options.MapsFolder;
  return settings;
}

int SetUpRunModes(TExportThread& run, const TCliOptions& options, const std::string& log_file) {
  if (!options.MappingFile.empty()) {
    if (const std::string reason = UnwritableReason(options.MappingFile); !reason.empty()) {
      std::fprintf(stderr, "halvex-export-cli: --mapping %s cannot be written (%s)\n",
                   options.MappingFile.c_str(), reason.c_str());
      return 2;
    }
  }
  const TRunSettings settings = RunSettingsOf(options);
  // A resume or a sync takes up the migration its log leads to.
  const bool sync = !options.SyncLog.empty();
  const std::string& earlier_log = sync ? options.SyncLog : options.ResumeLog;
  if (!earlier_log.empty()) {
    std::unique_ptr<TMigrationStore> store;
    try {
      store = OpenMigration(earlier_log, settings);
    } catch (const std::runtime_error& error) {  // ERunLogError, EStateError
      std::fprintf(stderr, "halvex-export-cli: cannot %s: %s\n", sync ? "sync" : "resume",
                   error.what());
      return 2;
    }
    run.SetSettings(settings);
    if (sync) {
      run.SetSync(std::move(store), AbsoluteName(earlier_log));
    } else {
      run.SetResume(std::move(store), AbsoluteName(earlier_log));
    }
    return 0;
  }
  // A first run keeps the migration's state beside its log.
  run.SetSettings(settings, settings.Mode == TRunMode::Export ? StateFileNextTo(log_file) : "");
  return 0;
}

int PrintMigrationStatus(const TCliOptions& options) {
  std::unique_ptr<TMigrationStore> store;
  TMigrationRecord record;
  try {
    store = TMigrationStore::Open(StateFileOfLog(options.StatusLog));
    record = store->Read();
  } catch (const std::runtime_error& error) {  // ERunLogError, EStateError
    std::fprintf(stderr, "halvex-export-cli: no status: %s\n", error.what());
    return 2;
  }
  store.reset();
  // How many objects the source selects now, when it answers.
  int64_t selected = -1;
  TDbRunSource source(options.Db);
  std::string error;
  TObjectList objects;
  if (source.Connect(error) && source.ReadObjects(objects, error)) {
    selected = static_cast<int64_t>(objects.size());
  }
  std::printf("state file: %s\n", StateFileOfLog(options.StatusLog).c_str());
  for (const std::string& line : StatusLines(record, selected)) std::printf("%s\n", line.c_str());
  if (selected < 0) std::printf("(the source did not answer: objects never sent not counted)\n");
  return 0;
}

int EndOfRunStatus(const TExportThread& run, const TCliOptions& options,
                   const std::string& log_file) {
  const TRunEnd end = run.RunEnd();
  if (options.CheckOnly) return end == TRunEnd::Completed ? 0 : 1;
  const bool synced = !options.SyncLog.empty();
  const bool resumed = !options.ResumeLog.empty() || synced;
  if (LeftUnfinished(run, RunSettingsOf(options).Mode)) {
    std::fprintf(stderr, "halvex-export-cli: to finish this %s, run:\n%s\n",
                 synced ? "sync" : "migration",
                 FollowUpCommand(platform::ExeDirectory() + "halvex-export-cli", options.Args,
                                 synced ? "--sync" : "--resume", AbsoluteName(log_file))
                     .c_str());
  }
  if (resumed) return run.AllExported() ? 0 : 1;
  return end == TRunEnd::Completed ? 0 : 1;
}
