// RunCliExport: the run on its worker thread, served from a console loop.
#include "app/cli_runner.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "app/resume_command.h"
#include "export/ethread.h"
#include "export/guard_passwords.h"
#include "log/log_location.h"
#include "platform/console.h"
#include "platform/text_codec.h"
#include "platform/tls_trust.h"
#include "platform/worker_thread.h"

namespace {

void PrintLine(const std::string& cp1251) {
  const std::string utf8 = platform::Cp1251ToUtf8(cp1251);
  std::fwrite(utf8.data(), 1, utf8.size(), stdout);
  std::fputc('\n', stdout);
}

// The log writer drops what it cannot write; the operator hears of it on
// standard error, once (`told`), as soon as the first line is missing from
// `log_file`.
void TellLogFailureOnce(const TExportThread& run, const std::string& log_file, bool& told) {
  if (told) return;
  const std::string failure = run.LogFailure();
  if (failure.empty()) return;
  told = true;
  std::fprintf(stderr, "halvex-export-cli: %s\n",
               runlog::LogIncompleteNotice(log_file, failure).c_str());
}

// Whether the source connection is encrypted, once, as soon as the run has
// connected.
void TellSourceSecurityOnce(const TExportThread& run, bool& told) {
  if (told) return;
  const std::string security = run.SourceSecurity();
  if (security.empty()) return;
  told = true;
  std::fprintf(stderr, "halvex-export-cli: database connection %s\n", security.c_str());
}

}  // namespace

int RunCliExport(const TCliOptions& options) {
  if (!options.StatusLog.empty()) return PrintMigrationStatus(options);
  // A CA file is read before anything starts, so that a wrong one is an
  // invalid option rather than a failure at the first request.
  auto trust = std::make_shared<platform::TTlsTrust>(options.CaFile);
  if (!options.CaFile.empty()) {
    try {
      trust->Load();
    } catch (const platform::ETlsTrustError& error) {
      std::fprintf(stderr, "--ca-file %s\n", error.what());
      return 2;
    }
  }
  std::shared_ptr<TGuardPasswords> guard_passwords;
  // A check sends nothing: it neither makes the file nor reads it.
  if (!options.GuardPasswordsFile.empty() && !options.CheckOnly) {
    try {
      guard_passwords = std::make_shared<TGuardPasswords>(options.GuardPasswordsFile);
    } catch (const EGuardPasswordsError& error) {
      std::fprintf(stderr, "--guard-passwords %s\n", error.what());
      return 2;
    }
  }
  platform::TSyncQueue queue;
  // The console has no window to protect: the worker prints each line itself,
  // in order and before it goes on, without a thread switch per line.
  queue.SetCallerRuns(true);
  // Both set before the run starts and its first line is printed.
  // A run started in the same second as an earlier one gets a log (and a
  // state) of its own.
  const std::string log_file = runlog::FreeLogFileName(runlog::RunLogFileName(options.LogDir));
  bool log_failure_told = false;
  bool security_told = false;
  TExportThread* run_ptr = nullptr;
  auto run = std::make_unique<TExportThread>(queue, [&] {
    TellSourceSecurityOnce(*run_ptr, security_told);
    PrintLine(run_ptr->GetLastLine());
    TellLogFailureOnce(*run_ptr, log_file, log_failure_told);
  });
  run_ptr = run.get();
  if (const int refused = SetUpRunModes(*run, options, log_file)) return refused;
  std::fprintf(stderr, "halvex-export-cli: log file %s\n", log_file.c_str());
  run->SetLogFileName(log_file);
  run->SetTrust(trust);
  if (guard_passwords) run->SetGuardPasswords(guard_passwords);

  // The first Ctrl-C (SIGTERM, a closed console) asks the run to stop; the
  // run's threads never see it.
  platform::CatchInterrupts();
  platform::StartShieldedFromInterrupts([&run] { run->Start(); });
  bool stop_requested = false;
  while (!run->Finished()) {
    if (platform::Interrupted() && !stop_requested) {
      run->Terminate();
      stop_requested = true;
    }
    if (queue.WaitForRequest(50)) queue.ServePending();
  }
  run->WaitFor();
  queue.ServePending();
  TellSourceSecurityOnce(*run, security_told);

  if (std::exception_ptr error = run->FatalError()) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "halvex-export-cli: the run ended by an error: %s\n",
                   platform::Cp1251ToUtf8(e.what()).c_str());
    } catch (...) {
      std::fprintf(stderr, "halvex-export-cli: the run ended by an error\n");
    }
  }
  // A run whose log lacks lines has no complete record: not a success.
  TellLogFailureOnce(*run, log_file, log_failure_told);
  const int status = EndOfRunStatus(*run, options, log_file);
  return status == 0 && !run->LogFailure().empty() ? 1 : status;
}
