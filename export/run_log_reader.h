// The chain of a migration's run logs: each resumed run's log names the log
// it resumes in its first entry, and each sync's log the log it brings up to
// date from, so the newest log leads back to the first one, beside which the
// migration's state file lies (migration_store.h).
//
// Pure functions over texts and files; any thread. The parser takes any
// bytes: a text that is not a run log gives ERunLogError, never a crash.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// A log that cannot be read or is not a run log; the message names the file.
class ERunLogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The log that the log text names as resumed or synced from (as the run
// wrote it, Windows-1251), empty when it names none. `name` is used in messages only.
std::string ResumedLogOf(std::string_view text, const std::string& name);

// `newest` and, in turn, the logs it names: newest first, the migration's
// first log last. Raises ERunLogError naming the file that fails.
std::vector<std::string> LogChain(const std::string& newest);
