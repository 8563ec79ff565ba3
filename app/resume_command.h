// The console runner's side of --check, --resume, --sync, --status and --mapping:
// the run's settings, the migration's state found from the log --resume names, the log file
// name a resumed run writes, the command line that resumes a run, and the
// exit status. Main thread.
#pragma once

#include <string>

#include "app/cli_options.h"

class TExportThread;

// The run's settings as the options give them.
TRunSettings RunSettingsOf(const TCliOptions& options);

// Hands the settings, with --check, --resume, --sync and --mapping, to the
// run before it starts: a first run's state file goes beside `log_file` (a
// name no earlier run's log has); a resumed run or a sync opens its
// migration's state, found from the log it names. 0, or the exit status of
// a command line that cannot be run (reported on standard error).
int SetUpRunModes(TExportThread& run, const TCliOptions& options, const std::string& log_file);

// --status: the migration's state in a few lines on standard output; 0, or
// 2 when it cannot be read (reported on standard error).
int PrintMigrationStatus(const TCliOptions& options);

// After the run's end: the exit status, and the command that resumes a run
// (or syncs again a sync) that broke or was stopped as the last line on
// standard error.
int EndOfRunStatus(const TExportThread& run, const TCliOptions& options,
                   const std::string& log_file);
