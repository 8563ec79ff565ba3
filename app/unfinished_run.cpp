// LeftUnfinished: what a resume could still finish after a run.
#include "app/unfinished_run.h"

bool LeftUnfinished(const TExportThread& run, TRunMode mode) {
  if (mode == TRunMode::Check) return false;
  const bool broken =
      run.RunEnd() != TRunEnd::Completed || (mode == TRunMode::Resume && !run.AllExported());
  return broken && run.GroupKnown();
}
