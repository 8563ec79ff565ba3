// TMigrationStore: the state file's layout, its opening and locking, and the
// shared commits of the writes that go ahead of the requests.
#include "export/migration_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "platform/files.h"

namespace {

// Open compares the stored version text with this exactly. Any other text, or a missing format
// table, is refused as not a state file of this program.
constexpr char kFormat[] = "halvex-export migration state 1";

// The CHECK on `only` keeps the migration table to a single row. The state columns hold 0 (not
// sent), 1 (sending), 2 (answered) or 3 (refused), as the writes below set them. Text columns are
// BLOBs, so Windows-1251 bytes are stored and read back unchanged. Open adds guards_linked to
// files that lack it.
constexpr char kSchema[] = R"(
CREATE TABLE format(version TEXT NOT NULL);
CREATE TABLE migration(
  only INTEGER PRIMARY KEY CHECK (only = 1),
  source_host BLOB NOT NULL, source_port INTEGER NOT NULL, source_database BLOB NOT NULL,
  source_user BLOB NOT NULL, target_url BLOB NOT NULL, target_user BLOB NOT NULL,
  object_list BLOB NOT NULL, obj_prefix INTEGER NOT NULL, scode BLOB NOT NULL,
  program_version TEXT NOT NULL,
  objects_group_state INTEGER NOT NULL DEFAULT 0, objects_group_id INTEGER NOT NULL DEFAULT 0,
  guard_group_state INTEGER NOT NULL DEFAULT 0, guard_group_id INTEGER NOT NULL DEFAULT 0,
  upload_accept INTEGER NOT NULL DEFAULT 0);
CREATE TABLE runs(
  number INTEGER PRIMARY KEY AUTOINCREMENT, kind TEXT NOT NULL, started TEXT NOT NULL,
  ended TEXT NOT NULL DEFAULT '', how_ended TEXT NOT NULL DEFAULT '', log_file BLOB NOT NULL);
CREATE TABLE guards(
  team_id INTEGER PRIMARY KEY, document BLOB NOT NULL, state INTEGER NOT NULL,
  guard_id INTEGER NOT NULL DEFAULT 0);
CREATE TABLE objects(
  id INTEGER PRIMARY KEY, ext_id INTEGER NOT NULL, place INTEGER NOT NULL,
  create_document BLOB NOT NULL DEFAULT x'', create_state INTEGER NOT NULL DEFAULT 0,
  platform_id INTEGER NOT NULL DEFAULT 0, create_response BLOB NOT NULL DEFAULT x'',
  card_document BLOB NOT NULL DEFAULT x'', card_state INTEGER NOT NULL DEFAULT 0,
  guards_document BLOB NOT NULL DEFAULT x'', guards_state INTEGER NOT NULL DEFAULT 0,
  guards_linked BLOB NOT NULL DEFAULT x'',
  map_file BLOB NOT NULL DEFAULT x'', upload_digest TEXT NOT NULL DEFAULT '',
  upload_state INTEGER NOT NULL DEFAULT 0);
)";

// Local time to the second, e.g. "2024-03-05 14:07:09", which is 19 characters and fits the
// 32-byte buffer. localtime_s and localtime_r fill a caller-owned tm and share no static buffer.
std::string Now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The columns of each step after the create.
struct TStepColumns {
  const char* Sending;
  const char* Answered;
};
// The statements for card and guard links, each a pair of a sending write and an answered write.
// In each pair ?1 is the object id and ?2 the document sent. Upload falls out of the switch to the
// last pair, whose ?3 is the upload digest.
TStepColumns ColumnsOf(TObjectStep step) {
  switch (step) {
    case TObjectStep::Card:
      return {"UPDATE objects SET card_document = ?2, card_state = 1 WHERE id = ?1",
              "UPDATE objects SET card_state = 2 WHERE id = ?1"};
    case TObjectStep::Guards:
      return {"UPDATE objects SET guards_document = ?2, guards_state = 1 WHERE id = ?1",
              "UPDATE objects SET guards_state = 2 WHERE id = ?1"};
    case TObjectStep::Upload:
      break;
  }
  return {"UPDATE objects SET map_file = ?2, upload_digest = ?3, upload_state = 1 WHERE id = ?1",
          "UPDATE objects SET upload_state = 2 WHERE id = ?1"};
}

// A NULL column or a zero-length blob yields a null pointer, and both give an empty string. The
// size is read after the pointer, in the order SQLite expects.
std::string Blob(sqlite3_stmt* statement, int column) {
  const void* data = sqlite3_column_blob(statement, column);
  const int size = sqlite3_column_bytes(statement, column);
  return data ? std::string(static_cast<const char*>(data), static_cast<size_t>(size))
              : std::string();
}

int32_t Int(sqlite3_stmt* statement, int column) { return sqlite3_column_int(statement, column); }

// A value outside 0..3 is read as Sent. A damaged state therefore counts as uncertain rather than
// as done or never sent.
TStepState State(sqlite3_stmt* statement, int column) {
  const int32_t value = Int(statement, column);
  return value >= 0 && value <= 3 ? static_cast<TStepState>(value) : TStepState::Sent;
}

}  // namespace

// One queued statement. A null Sql only carries the deferred writes into a commit. Sync asks for a
// full sync of the commit. Done and Error are set by whichever thread commits the batch holding
// this write.
struct TMigrationStore::TWrite {
  const char* Sql;
  std::vector<TValue> Values;
  bool Sync;
  bool Done = false;
  std::string Error;
};

TMigrationStore::TMigrationStore(sqlite3* db, std::string file_name)
    : FDb(db), FFileName(std::move(file_name)) {}

TMigrationStore::~TMigrationStore() {
  try {
    // Deferred card and link writes are committed before the connection closes. Errors cannot
    // leave a destructor, so a failure is swallowed.
    Flush();
  } catch (const EStateError&) {
    // What could not be recorded makes a later run send a card again.
  }
  // Every prepared statement must be finalized before the connection is closed.
  for (auto& [sql, statement] : FStatements) sqlite3_finalize(statement);
  // The lock goes with the connection.
  sqlite3_close_v2(FDb);
}

namespace {

// Opens `file_name` and takes it for this process: exclusive lock, WAL.
sqlite3* OpenLocked(const std::string& file_name, bool create) {
  sqlite3* db = nullptr;
  // FULLMUTEX lets SQLite serialize use of the one connection across threads. CREATE is given only
  // when making a new file, so Open cannot create an empty file.
  const int flags =
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(file_name.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    throw EStateError(file_name + ": the migration's state file cannot be opened (" + why + ")");
  }
  sqlite3_extended_result_codes(db, 1);
  // With exclusive locking mode the lock is held until the connection closes. The empty BEGIN
  // EXCLUSIVE / COMMIT pair takes that lock now, so a second run of the same migration fails here
  // rather than at its first write.
  const char* const setup[] = {"PRAGMA locking_mode = EXCLUSIVE", "PRAGMA journal_mode = WAL",
                               "PRAGMA synchronous = NORMAL", "BEGIN EXCLUSIVE", "COMMIT"};
  for (const char* sql : setup) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) continue;
    std::string why;
    // Extended result codes were switched on above, so the primary code is taken from the low
    // byte; for example SQLITE_BUSY_SNAPSHOT reduces to SQLITE_BUSY.
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) {
      why = "another run of this migration is working with it; wait for its end";
    } else if ((rc & 0xff) == SQLITE_NOTADB) {
      why = "not a state file of this program";
    } else {
      why = sqlite3_errmsg(db);
    }
    sqlite3_close_v2(db);
    throw EStateError(file_name + ": " + why);
  }
  return db;
}

}  // namespace

std::unique_ptr<TMigrationStore> TMigrationStore::Create(const std::string& file_name,
                                                         const TMigrationSettings& settings) {
  // SQLite would take an empty name for a temporary file: nothing on record.
  if (file_name.empty()) throw EStateError("the migration's state file has no name");
  // An existing file is refused so that the cleanup below can never remove another migration's
  // state.
  if (platform::FileExists(file_name)) {
    throw EStateError(file_name + ": a migration's state file of that name exists already");
  }
  // If making the state fails, the file and its "-wal" and "-journal" companions are removed, so a
  // retry under the same name passes the existence check.
  try {
    return CreateNew(file_name, settings);
  } catch (const EStateError&) {
    // Nothing of a state that could not be made stays behind.
    for (const char* suffix : {"", "-wal", "-journal"}) std::remove((file_name + suffix).c_str());
    throw;
  }
}

std::unique_ptr<TMigrationStore> TMigrationStore::CreateNew(const std::string& file_name,
                                                            const TMigrationSettings& settings) {
  // The state holds the documents sent, guard passwords among them: the
  // file is its owner's only, and SQLite gives its companions the same mode.
  try {
    platform::TExclusiveFile::Create(file_name);
  } catch (const platform::EFileError&) {
    // SQLite's own open below fails alike and says so in the state's words.
  }
  std::unique_ptr<TMigrationStore> store(
      new TMigrationStore(OpenLocked(file_name, true), file_name));
  // The whole schema runs in one transaction: either every table exists or none does.
  store->Execute("BEGIN");
  store->Execute(kSchema);
  store->Execute("COMMIT");
  const TMigrationIdentity& id = settings.Identity;
  // The format row is committed at normal sync. The synced migration row that follows flushes the
  // WAL, which carries the format row with it.
  store->Write("INSERT INTO format(version) VALUES(?1)", {std::string(kFormat)},
               TWriteKind::Committed);
  store->Write(
      "INSERT INTO migration(only, source_host, source_port, source_database, source_user, "
      "target_url, target_user, object_list, obj_prefix, scode, program_version) "
      "VALUES(1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
      {id.SourceHost, id.SourcePort, id.SourceDatabase, id.SourceUser, id.TargetUrl, id.TargetUser,
       settings.ObjectList, settings.ObjPrefix, settings.Scode, settings.ProgramVersion},
      TWriteKind::Synced);
  return store;
}

std::unique_ptr<TMigrationStore> TMigrationStore::Open(const std::string& file_name) {
  // The existence check gives a plain message for a missing file. OpenLocked without CREATE would
  // also fail, but in SQLite's words.
  if (!platform::FileExists(file_name)) {
    throw EStateError(file_name + ": the migration's state file is missing");
  }
  std::unique_ptr<TMigrationStore> store(
      new TMigrationStore(OpenLocked(file_name, false), file_name));
  sqlite3_stmt* statement = nullptr;
  std::string version;
  if (sqlite3_prepare_v2(store->FDb, "SELECT version FROM format", -1, &statement, nullptr) ==
          SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    version = Blob(statement, 0);
  }
  sqlite3_finalize(statement);
  // An empty version means the format table was missing or had no row. The message adds the
  // version text only when one was found.
  if (version != kFormat) {
    throw EStateError(file_name + ": not a state file of this program" +
                      (version.empty() ? "" : " (" + version + ")"));
  }
  // A file made before syncs kept the links they add gets their column.
  if (sqlite3_exec(store->FDb, "SELECT guards_linked FROM objects LIMIT 0", nullptr, nullptr,
                   nullptr) != SQLITE_OK) {
    store->Execute("ALTER TABLE objects ADD COLUMN guards_linked BLOB NOT NULL DEFAULT x''");
  }
  return store;
}

void TMigrationStore::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(FDb, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    // sqlite3_exec's own message is preferred when it gives one, and it is freed either way.
    const std::string why = message ? message : sqlite3_errmsg(FDb);
    sqlite3_free(message);
    throw EStateError(FFileName + ": the migration's state cannot be written (" + why + ")");
  }
}

// Statements are cached in FStatements keyed by the literal's pointer and prepared once as
// persistent. Values are bound from index 1 in order. Text is bound as a blob without a copy; this
// holds because the TWrite outlives the step and the bindings are cleared right after it. The
// statement is reset before rc is checked, so it can be reused even after a failure.
void TMigrationStore::Apply(const TWrite& write) {
  if (!write.Sql) return;  // a flush of the deferred writes
  // The statements are a few literals, each prepared once.
  sqlite3_stmt*& statement = FStatements[write.Sql];
  if (!statement && sqlite3_prepare_v3(FDb, write.Sql, -1, SQLITE_PREPARE_PERSISTENT, &statement,
                                       nullptr) != SQLITE_OK) {
    throw EStateError(FFileName + ": " + sqlite3_errmsg(FDb));
  }
  for (size_t i = 0; i < write.Values.size(); ++i) {
    const TValue& value = write.Values[i];
    const int at = static_cast<int>(i + 1);
    if (value.IsText) {
      sqlite3_bind_blob(statement, at, value.Text.data(), static_cast<int>(value.Text.size()),
                        SQLITE_STATIC);
    } else {
      sqlite3_bind_int64(statement, at, value.Number);
    }
  }
  const int rc = sqlite3_step(statement);
  sqlite3_reset(statement);
  sqlite3_clear_bindings(statement);
  if (rc != SQLITE_DONE) {
    throw EStateError(FFileName + ": the migration's state cannot be written (" +
                      sqlite3_errmsg(FDb) + ")");
  }
}

// Writes from all threads are grouped into shared commits. Once a commit has failed, every later
// write is refused with the first error. A deferred write is only queued; it is committed in queue
// order ahead of the batch of the next non-deferred write or flush. Only a thread that would
// otherwise wait for a commit becomes the committer.
void TMigrationStore::Write(const char* sql, std::vector<TValue> values, TWriteKind kind) {
  std::unique_lock<std::mutex> lock(FMutex);
  if (!FBroken.empty()) throw EStateError(FBroken);
  if (kind == TWriteKind::Deferred) {
    FDeferred.push_back({sql, std::move(values), false, false, {}});
    return;
  }
  TWrite me{sql, std::move(values), kind == TWriteKind::Synced, false, {}};
  // `me` lives on this thread's stack. Its pointer in FWaiting stays valid because this call does
  // not return until another thread, or this one, has set Done.
  FWaiting.push_back(&me);
  while (!me.Done) {
    if (FCommitting) {
      FCommitted.wait(lock);
      continue;
    }
    // This thread commits what waits now, its own write included.
    FCommitting = true;
    std::vector<TWrite*> batch;
    batch.swap(FWaiting);
    std::vector<TWrite> deferred;
    deferred.swap(FDeferred);
    // A single synced write makes the whole batch use synchronous FULL.
    const bool sync_batch =
        std::any_of(batch.begin(), batch.end(), [](const TWrite* w) { return w->Sync; });
    // The mutex is released during the SQLite work so that other threads can queue writes for the
    // next batch in the meantime.
    lock.unlock();
    std::string error;
    try {
      Execute(sync_batch ? "PRAGMA synchronous = FULL" : "PRAGMA synchronous = NORMAL");
      Execute("BEGIN IMMEDIATE");
      for (const TWrite& write : deferred) Apply(write);
      for (const TWrite* write : batch) Apply(*write);
      Execute("COMMIT");
    } catch (const EStateError& failure) {
      error = failure.what();
      // The rolled-back batch's error goes to each of its writes, and the store is marked broken.
      // The deferred writes swapped into this batch are dropped with it.
      sqlite3_exec(FDb, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    lock.lock();
    if (!error.empty() && FBroken.empty()) FBroken = error;
    // FSyncs counts only synced commits that succeeded.
    if (error.empty() && sync_batch) ++FSyncs;
    for (TWrite* write : batch) {
      write->Done = true;
      write->Error = error;
    }
    FCommitting = false;
    FCommitted.notify_all();
  }
  if (!me.Error.empty()) throw EStateError(me.Error);
}

// Another thread may flush between this check and the Write call. The Write then commits an empty
// transaction.
void TMigrationStore::Flush() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FDeferred.empty()) return;
  }
  Write(nullptr, {}, TWriteKind::Committed);
}

bool TMigrationStore::Broken() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return !FBroken.empty();
}

int64_t TMigrationStore::Syncs() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FSyncs;
}

// Deferred writes are flushed first, and Read waits out any commit in flight. FMutex is then held
// for all reads, so no batch commits partway through them.
TMigrationRecord TMigrationStore::Read() {
  Flush();
  std::unique_lock<std::mutex> lock(FMutex);
  FCommitted.wait(lock, [this] { return !FCommitting; });
  TMigrationRecord record;
  auto each_row = [&](const char* sql, const auto& take) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(FDb, sql, -1, &statement, nullptr) != SQLITE_OK) {
      throw EStateError(FFileName + ": not a state file of this program (" + sqlite3_errmsg(FDb) +
                        ")");
    }
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) take(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
      throw EStateError(FFileName + ": the state cannot be read (" + sqlite3_errmsg(FDb) + ")");
    }
  };
  each_row(
      "SELECT source_host, source_port, source_database, source_user, target_url, target_user, "
      "object_list, obj_prefix, scode, program_version, objects_group_state, objects_group_id, "
      "guard_group_state, guard_group_id, upload_accept FROM migration",
      [&](sqlite3_stmt* s) {
        TMigrationIdentity& id = record.Settings.Identity;
        id.SourceHost = Blob(s, 0);
        id.SourcePort = Int(s, 1);
        id.SourceDatabase = Blob(s, 2);
        id.SourceUser = Blob(s, 3);
        id.TargetUrl = Blob(s, 4);
        id.TargetUser = Blob(s, 5);
        record.Settings.ObjectList = Blob(s, 6);
        record.Settings.ObjPrefix = Int(s, 7);
        record.Settings.Scode = Blob(s, 8);
        record.Settings.ProgramVersion = Blob(s, 9);
        record.ObjectsGroup = State(s, 10);
        record.ObjectsGroupId = Int(s, 11);
        record.GuardGroup = State(s, 12);
        record.GuardGroupId = Int(s, 13);
        record.UploadReachedPlatform = Int(s, 14) != 0;
        // A stored upload_accept marks the flag as known, so UploadAcceptReached writes nothing
        // for this migration again.
        if (record.UploadReachedPlatform) FUploadAcceptKnown = true;
      });
  each_row("SELECT number, kind, started, ended, how_ended, log_file FROM runs ORDER BY number",
           [&](sqlite3_stmt* s) {
             record.Runs.push_back({sqlite3_column_int64(s, 0), Blob(s, 1), Blob(s, 2), Blob(s, 3),
                                    Blob(s, 4), Blob(s, 5)});
           });
  each_row("SELECT team_id, document, state, guard_id FROM guards", [&](sqlite3_stmt* s) {
    // Guards are keyed by team id and objects by source id; a later row with the same key would
    // replace an earlier one.
    record.Guards[Int(s, 0)] = {Int(s, 0), Blob(s, 1), State(s, 2), Int(s, 3)};
  });
  each_row(
      "SELECT id, ext_id, place, create_document, create_state, platform_id, create_response, "
      "card_document, card_state, guards_document, guards_state, map_file, upload_digest, "
      "upload_state, guards_linked FROM objects",
      [&](sqlite3_stmt* s) {
        TStoredObject& object = record.Objects[Int(s, 0)];
        object.Id = Int(s, 0);
        object.ExtId = Int(s, 1);
        object.Place = Int(s, 2);
        object.CreateDocument = Blob(s, 3);
        object.Create = State(s, 4);
        object.PlatformId = Int(s, 5);
        object.CreateResponse = Blob(s, 6);
        object.CardDocument = Blob(s, 7);
        object.Card = State(s, 8);
        object.GuardsDocument = Blob(s, 9);
        object.Guards = State(s, 10);
        object.MapFile = Blob(s, 11);
        object.UploadDigest = Blob(s, 12);
        object.Upload = State(s, 13);
        object.LinkedGuards = Blob(s, 14);
      });
  return record;
}

int64_t TMigrationStore::BeginRun(const std::string& kind, const std::string& log_file) {
  // The run's number comes from the AUTOINCREMENT key of this insert and is read from the
  // connection after Write returns.
  Write("INSERT INTO runs(kind, started, log_file) VALUES(?1, ?2, ?3)", {kind, Now(), log_file},
        TWriteKind::Committed);
  std::lock_guard<std::mutex> lock(FMutex);
  return sqlite3_last_insert_rowid(FDb);
}

void TMigrationStore::EndRun(int64_t number, const std::string& how_ended) {
  // The end is synced, so the run is recorded as ended even if the process dies right after.
  Write("UPDATE runs SET ended = ?2, how_ended = ?3 WHERE number = ?1", {number, Now(), how_ended},
        TWriteKind::Synced);
}

void TMigrationStore::ObjectsGroupSending() {
  // Every sending state is synced before its request leaves. If no answer is ever recorded, the 1
  // that stays makes the step read back as uncertain.
  Write("UPDATE migration SET objects_group_state = 1", {}, TWriteKind::Synced);
}

void TMigrationStore::ObjectsGroupAnswered(int32_t id) {
  // A nonzero id records Answered (2); an id of 0 records Refused (3) and stores 0. This commit is
  // not fully synced.
  Write("UPDATE migration SET objects_group_state = ?1, objects_group_id = ?2",
        {int64_t(id ? 2 : 3), int64_t(id)}, TWriteKind::Committed);
}

void TMigrationStore::GuardGroupSending() {
  Write("UPDATE migration SET guard_group_state = 1", {}, TWriteKind::Synced);
}

void TMigrationStore::GuardGroupAnswered(int32_t id) {
  Write("UPDATE migration SET guard_group_state = ?1, guard_group_id = ?2",
        {int64_t(id ? 2 : 3), int64_t(id)}, TWriteKind::Committed);
}

void TMigrationStore::GuardSending(int32_t team_id, const std::string& document) {
  // Sending again for a team replaces its document and resets it to state 1 with guard id 0.
  Write(
      "INSERT INTO guards(team_id, document, state) VALUES(?1, ?2, 1) "
      "ON CONFLICT(team_id) DO UPDATE SET document = ?2, state = 1, guard_id = 0",
      {team_id, document}, TWriteKind::Synced);
}

void TMigrationStore::GuardAnswered(int32_t team_id, int32_t guard_id) {
  Write("UPDATE guards SET state = ?2, guard_id = ?3 WHERE team_id = ?1",
        {team_id, int64_t(guard_id ? 2 : 3), guard_id}, TWriteKind::Committed);
}

void TMigrationStore::UploadAcceptReached() {
  // The atomic exchange lets only the first call, across threads and after a Read that found the
  // flag set, write the flag.
  if (FUploadAcceptKnown.exchange(true)) return;
  Write("UPDATE migration SET upload_accept = 1", {}, TWriteKind::Committed);
}

void TMigrationStore::CreateSending(int32_t id, int32_t ext_id, int32_t place,
                                    const std::string& document) {
  // Sending a create again resets the platform id, the response and the card, guard and upload
  // states to 0. The re-created object then sends all its later steps again; their old documents
  // stay until those steps overwrite them.
  Write(
      "INSERT INTO objects(id, ext_id, place, create_document, create_state) "
      "VALUES(?1, ?2, ?3, ?4, 1) ON CONFLICT(id) DO UPDATE SET ext_id = ?2, place = ?3, "
      "create_document = ?4, create_state = 1, platform_id = 0, create_response = x'', "
      "card_state = 0, guards_state = 0, upload_state = 0",
      {id, ext_id, place, document}, TWriteKind::Synced);
}

void TMigrationStore::CreateAnswered(int32_t id, int32_t platform_id, const std::string& response) {
  // As with the groups, platform id 0 records the create as Refused (3).
  Write(
      "UPDATE objects SET create_state = ?2, platform_id = ?3, create_response = ?4 "
      "WHERE id = ?1",
      {id, int64_t(platform_id ? 2 : 3), platform_id, response}, TWriteKind::Committed);
}

void TMigrationStore::CreateRefused(int32_t id) {
  Write("UPDATE objects SET create_state = 3, platform_id = 0 WHERE id = ?1", {id},
        TWriteKind::Committed);
}

void TMigrationStore::StepSending(int32_t id, TObjectStep step, const std::string& document,
                                  const std::string& digest) {
  if (step == TObjectStep::Upload) {
    // For an upload the document is the map file, stored with its digest and synced before the
    // request leaves.
    Write(ColumnsOf(step).Sending, {id, document, digest}, TWriteKind::Synced);
  } else {
    // A card or guard links sent again do no harm: recorded with the next write.
    Write(ColumnsOf(step).Sending, {id, document}, TWriteKind::Deferred);
  }
}

void TMigrationStore::StepAnswered(int32_t id, TObjectStep step) {
  // An upload's answer is committed at once, as every create's is: lost, it
  // would hold the picture as uncertain.
  Write(ColumnsOf(step).Answered, {id},
        step == TObjectStep::Upload ? TWriteKind::Committed : TWriteKind::Deferred);
}

void TMigrationStore::GuardsLinked(int32_t id, const std::string& guard_ids) {
  // The ids are stored and the guards step is marked answered in a single commit.
  Write("UPDATE objects SET guards_state = 2, guards_linked = ?2 WHERE id = ?1", {id, guard_ids},
        TWriteKind::Committed);
}

// A trailing ".log" is replaced: "run.log" gives "run.state". Any other name gets ".state"
// appended: "run.txt" gives "run.txt.state". The match is case-sensitive, so "RUN.LOG" gives
// "RUN.LOG.state".
std::string StateFileNextTo(const std::string& first_log) {
  constexpr std::string_view kLog = ".log";
  if (first_log.size() >= kLog.size() &&
      std::string_view(first_log).substr(first_log.size() - kLog.size()) == kLog) {
    return first_log.substr(0, first_log.size() - kLog.size()) + ".state";
  }
  return first_log + ".state";
}
