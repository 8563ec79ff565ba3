// LeftUnfinished: what a resume could still finish after a run.
#include "app/unfinished_run.h"

bool LeftUnfinished(const TExportThread& run, TRunMode mode) {
  if (mode == TRunMode::Check || mode == TRunMode::SyncPlan) return false;
  const bool finishes = mode == TRunMode::Resume || mode == TRunMode::Sync;
  const bool broken = run.RunEnd() != TRunEnd::Completed || (finishes && !run.AllExported());
  return broken && run.GroupKnown();
}
