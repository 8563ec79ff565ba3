// Whether a run that has ended left its migration for a resume to finish:
// the one rule by which the console runner prints its resume command and
// the window offers its Finish button. Any thread, once the run has ended.
#pragma once

#include "export/ethread.h"
#include "export/run_settings.h"

// True when `run` (of `mode`, Finished) broke off or was stopped, or was a
// resume or sync that left objects unexported, after the platform had the
// migration's objects group. A check or a sync's plan never leaves anything
// to finish.
bool LeftUnfinished(const TExportThread& run, TRunMode mode);
