// Finding and opening a migration's state from its newest log, for a run
// that finishes it, and the state told in a few lines. Run before a run
// starts, on the thread that sets it up.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "export/migration_store.h"
#include "export/run_settings.h"

// The source and target that `settings` name.
TMigrationIdentity IdentityOf(const TRunSettings& settings);
// The settings a migration's first run records.
TMigrationSettings MigrationSettingsOf(const TRunSettings& settings);

// The state file of the migration whose newest log is `log`: beside the
// first log of its chain (run_log_reader.h). Raises ERunLogError.
std::string StateFileOfLog(const std::string& log);

// The store of the migration whose newest log is `log`, taken for a run
// with `settings`. Raises ERunLogError for a log that cannot be read, and
// EStateError naming the file when the state file is missing, is not one,
// is held by a running migration, belongs to another source or target, or
// shows no objects group made on the platform.
std::unique_ptr<TMigrationStore> OpenMigration(const std::string& log,
                                               const TRunSettings& settings);
// The same from the state file itself (messages name only it).
std::unique_ptr<TMigrationStore> OpenMigrationOf(const std::string& state_file,
                                                 const TRunSettings& settings);

// The migration's state in a few lines (UTF-8): objects done, broken off,
// uncertain, never sent; guard accounts; the runs with their logs.
// `selected`: how many objects the source selects now, when known (-1).
std::vector<std::string> StatusLines(const TMigrationRecord& record, int64_t selected = -1);
