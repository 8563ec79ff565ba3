// OpenMigration, StateFileOfLog and StatusLines.
#include "export/migration_open.h"

#include "export/run_log_reader.h"
#include "platform/text_codec.h"

// The six fields in the order TMigrationIdentity holds them: source host, port, database and
// database account, then platform URL and platform account. OpenMigrationOf compares all six, so a
// change to any one of them makes the state belong to another migration.
TMigrationIdentity IdentityOf(const TRunSettings& settings) {
  return {settings.Db.Host, settings.Db.Port, settings.Db.DBName,
          settings.Db.User, settings.Url,     settings.User};
}

// The identity plus the object list, prefix and scode, with the version built into the program.
// TMigrationStore::Create writes these into the single migration row.
TMigrationSettings MigrationSettingsOf(const TRunSettings& settings) {
  TMigrationSettings migration;
  migration.Identity = IdentityOf(settings);
  migration.ObjectList = settings.Db.ObjectList;
  migration.ObjPrefix = settings.ObjPrefix;
  migration.Scode = settings.Scode;
  migration.ProgramVersion = HALVEX_VERSION;
  return migration;
}

// The state file sits beside the last entry of the list that LogChain returns. StateFileNextTo
// swaps a ".log" ending, so an entry "run1.log" gives "run1.state".
std::string StateFileOfLog(const std::string& log) { return StateFileNextTo(LogChain(log).back()); }

namespace {

// What differs between the migration's source and target and a run's, for a message.
std::string Differences(const TMigrationIdentity& kept, const TMigrationIdentity& given) {
  std::string text;
  // Fields that match are skipped, and the rest are joined with ", ". Both values are converted
  // from Windows-1251 to UTF-8 for the message. The port is compared as decimal text, so a change
  // from 5432 to 5433 reads "source port 5432 (now 5433)".
  auto add = [&](const char* what, const std::string& a, const std::string& b) {
    if (a == b) return;
    text += std::string(text.empty() ? "" : ", ") + what + " " + platform::Cp1251ToUtf8(a) +
            " (now " + platform::Cp1251ToUtf8(b) + ")";
  };
  add("source host", kept.SourceHost, given.SourceHost);
  add("source port", std::to_string(kept.SourcePort), std::to_string(given.SourcePort));
  add("database", kept.SourceDatabase, given.SourceDatabase);
  add("database account", kept.SourceUser, given.SourceUser);
  add("platform", kept.TargetUrl, given.TargetUrl);
  add("platform account", kept.TargetUser, given.TargetUser);
  return text;
}

}  // namespace

std::unique_ptr<TMigrationStore> OpenMigration(const std::string& log,
                                               const TRunSettings& settings) {
  // An EStateError gets the log's name in front of the state file's own message. An ERunLogError
  // from StateFileOfLog passes through unchanged.
  try {
    return OpenMigrationOf(StateFileOfLog(log), settings);
  } catch (const EStateError& error) {
    throw EStateError(log + ": " + error.what());
  }
}

std::unique_ptr<TMigrationStore> OpenMigrationOf(const std::string& state_file,
                                                 const TRunSettings& settings) {
  // Open already holds the exclusive lock. If either check below refuses, the store is destroyed
  // during unwinding, which closes the connection and releases the lock.
  std::unique_ptr<TMigrationStore> store = TMigrationStore::Open(state_file);
  const TMigrationRecord record = store->Read();
  const TMigrationIdentity given = IdentityOf(settings);
  if (!(record.Settings.Identity == given)) {
    throw EStateError(state_file + ": the state of another migration: " +
                      Differences(record.Settings.Identity, given));
  }
  // A resume needs an answered objects group with a nonzero id. A group still marked Sent or
  // Refused, or an id of 0, stops here.
  if (record.ObjectsGroup != TStepState::Answered || record.ObjectsGroupId == 0) {
    throw EStateError(state_file +
                      ": the migration made no objects group on the platform; nothing to resume");
  }
  return store;
}

std::vector<std::string> StatusLines(const TMigrationRecord& record, int64_t selected) {
  int64_t done = 0, broken = 0, uncertain = 0, refused = 0;
  for (const auto& [id, object] : record.Objects) {
    switch (object.Create) {
      case TStepState::Answered: {
        // A created object counts as done when its card is answered, its guards are answered or it
        // had no guards document, and its upload has at least been sent or it has no map file. Any
        // other answered create counts as broken off.
        const bool complete =
            object.Card == TStepState::Answered &&
            (object.GuardsDocument.empty() || object.Guards == TStepState::Answered) &&
            (object.MapFile.empty() || object.Upload != TStepState::NotSent);
        ++(complete ? done : broken);
        break;
      }
      case TStepState::Sent:
        ++uncertain;
        break;
      case TStepState::Refused:
        ++refused;
        break;
      case TStepState::NotSent:
        break;
    }
  }
  // Only Answered and Sent guard accounts are reported. Refused and NotSent ones are counted
  // nowhere.
  int64_t guards = 0, guards_uncertain = 0;
  for (const auto& [team, guard] : record.Guards) {
    if (guard.State == TStepState::Answered) ++guards;
    if (guard.State == TStepState::Sent) ++guards_uncertain;
  }
  const TMigrationIdentity& id = record.Settings.Identity;
  std::vector<std::string> lines;
  lines.push_back(
      "migration: " + platform::Cp1251ToUtf8(id.SourceUser) + "@" +
      platform::Cp1251ToUtf8(id.SourceHost) + ":" + std::to_string(id.SourcePort) + "/" +
      platform::Cp1251ToUtf8(id.SourceDatabase) + " -> " + platform::Cp1251ToUtf8(id.TargetUser) +
      " at " + platform::Cp1251ToUtf8(id.TargetUrl) + " (objects group " +
      (record.ObjectsGroupId ? std::to_string(record.ObjectsGroupId) : "not made") + ")");
  std::string objects = "objects: " + std::to_string(done) + " done, " + std::to_string(broken) +
                        " broken off after their create, " + std::to_string(uncertain) +
                        " uncertain (sent, no answer), " + std::to_string(refused) + " refused";
  if (selected >= 0) {
    // Objects stored as NotSent appear in none of the four counts, so they fall into "never sent".
    // The result is clamped at 0 because the state may hold objects the source no longer selects.
    // Example: selected 100, done 60, broken 5, uncertain 2, refused 3 gives 30.
    const int64_t never = selected - done - broken - uncertain - refused;
    objects += ", " + std::to_string(never < 0 ? 0 : never) + " never sent";
  }
  lines.push_back(objects);
  lines.push_back("guard accounts: " + std::to_string(guards) + " made" +
                  (guards_uncertain ? ", " + std::to_string(guards_uncertain) + " uncertain" : ""));
  // An empty Ended means EndRun was never recorded for that run.
  for (const TStoredRun& run : record.Runs) {
    lines.push_back(
        "run " + std::to_string(run.Number) + " (" + run.Kind + "): " + run.Started + " - " +
        (run.Ended.empty() ? "did not end (killed?)" : run.Ended + ", " + run.HowEnded) + ", log " +
        run.LogFile);
  }
  return lines;
}
