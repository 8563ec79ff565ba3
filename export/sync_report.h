// The report lines that close a sync and tell a sync's plan: counts, then
// lists, of what was (or would be) brought over and of what needs a hand on
// the platform. Pure; any thread. Lines are Windows-1251.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "export/sync_plan.h"

// What went through for one object of a sync's plan.
struct TSyncDone {
  bool Created = false;
  bool CardSaved = false;
  bool LinksAdded = false;
  bool MapSent = false;
};

// The lines of `plan`: with `done` null, what the sync would send (its
// plan); otherwise what it did, `done` holding one record per object of
// plan.Objects. `teams_made`: the teams whose guard accounts were (or
// would be) made.
std::vector<std::string> SyncLines(const TSyncPlan& plan, const std::vector<TSyncDone>* done,
                                   const std::vector<int32_t>& teams_made);
