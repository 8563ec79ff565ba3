// TMigrationStore: the state of one migration, kept in a SQLite file next to
// the log of the migration's first run, and the one owner of that file's
// layout. It records the migration's settings, each of its runs, the objects
// group and guard group, every guard account by its team id, and per source
// object the documents sent for it and the state of each of its steps, with
// the platform's id.
//
// Written ahead: a request that creates something on the platform (objects
// group, guard group, guard account, object, upload) is recorded as sent and
// synced to disk before its first byte leaves; its answer is recorded after
// it came, committed at once (so that it survives the death of the process)
// and synced with the next create. Card and guard-link steps, which do no
// harm when sent again, are recorded with the next write that commits. Objects sent side by side
// share their syncs: the writes that arrive while one commit is syncing go to disk together in the
// next.
//
// One process holds the file at a time (SQLite's exclusive lock): a second
// run of the same migration is refused. Every method may be called from any
// thread; writes are serialised. Failures raise EStateError naming the file;
// after a failed write the store refuses every later write, so that no
// request goes out unrecorded.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class EStateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How far a request has gone. Creates: Refused is an answer without a usable
// id (an error status, another extId): nothing was made, it is sent again.
enum class TStepState : int32_t { NotSent = 0, Sent = 1, Answered = 2, Refused = 3 };

// What makes two runs parts of one migration: the source and the target.
// Texts are Windows-1251, as the run holds them.
struct TMigrationIdentity {
  std::string SourceHost;
  int32_t SourcePort = 0;
  std::string SourceDatabase;
  std::string SourceUser;
  std::string TargetUrl;
  std::string TargetUser;
  bool operator==(const TMigrationIdentity&) const = default;
};

// The migration's settings as its first run had them.
struct TMigrationSettings {
  TMigrationIdentity Identity;
  std::string ObjectList;
  int32_t ObjPrefix = 0;
  std::string Scode;
  std::string ProgramVersion;
};

struct TStoredGuard {
  int32_t TeamId = 0;  // signed: teams with negative ids exist
  std::string Document;
  TStepState State = TStepState::NotSent;
  int32_t GuardId = 0;
};

struct TStoredObject {
  int32_t Id = 0;     // the source id: the object's key
  int32_t ExtId = 0;  // when the create was sent
  int32_t Place = 0;  // zero-based place in the list of the run that last sent it
  std::string CreateDocument;
  TStepState Create = TStepState::NotSent;
  int32_t PlatformId = 0;
  std::string CreateResponse;
  std::string CardDocument;
  TStepState Card = TStepState::NotSent;
  std::string GuardsDocument;
  TStepState Guards = TStepState::NotSent;
  // The guard ids the platform links to the object, joined with ", ", once
  // a sync added links to it (GuardsLinked); empty: those GuardsDocument
  // linked when its step was answered.
  std::string LinkedGuards;
  std::string MapFile;       // as stored in the source, when an upload was sent
  std::string UploadDigest;  // SHA-256 of the file sent, hex
  TStepState Upload = TStepState::NotSent;
};

struct TStoredRun {
  int64_t Number = 0;
  std::string Kind;  // "export", "resume", "sync"
  std::string Started;
  std::string Ended;     // empty while it works, or when it died
  std::string HowEnded;  // "completed", "stopped", ...; empty likewise
  std::string LogFile;   // as a file-system name
};

// Everything the file holds, read at once.
struct TMigrationRecord {
  TMigrationSettings Settings;
  TStepState ObjectsGroup = TStepState::NotSent;
  int32_t ObjectsGroupId = 0;
  TStepState GuardGroup = TStepState::NotSent;
  int32_t GuardGroupId = 0;
  bool UploadReachedPlatform = false;        // the requests after it carried the upload's Accept
  std::map<int32_t, TStoredGuard> Guards;    // by team id
  std::map<int32_t, TStoredObject> Objects;  // by source id
  std::vector<TStoredRun> Runs;              // oldest first
};

// The steps of an object after its create.
enum class TObjectStep { Card, Guards, Upload };

class TMigrationStore {
 public:
  // Creates the file for a new migration; raises EStateError when it exists
  // or cannot be made.
  static std::unique_ptr<TMigrationStore> Create(const std::string& file_name,
                                                 const TMigrationSettings& settings);
  // Opens the file of an existing migration and takes it for this process;
  // raises EStateError when it is missing, is not a state file, or another
  // run holds it.
  static std::unique_ptr<TMigrationStore> Open(const std::string& file_name);
  ~TMigrationStore();
  TMigrationStore(const TMigrationStore&) = delete;
  TMigrationStore& operator=(const TMigrationStore&) = delete;

  const std::string& FileName() const { return FFileName; }
  TMigrationRecord Read();

  // A run of the migration; returns its number for EndRun.
  int64_t BeginRun(const std::string& kind, const std::string& log_file);
  void EndRun(int64_t number, const std::string& how_ended);

  void ObjectsGroupSending();
  void ObjectsGroupAnswered(int32_t id);  // 0: no usable answer
  void GuardGroupSending();
  void GuardGroupAnswered(int32_t id);
  void GuardSending(int32_t team_id, const std::string& document);
  void GuardAnswered(int32_t team_id, int32_t guard_id);  // 0: no usable answer
  void UploadAcceptReached();

  // The create of object `id` (at `place` of this run's list) goes out now.
  void CreateSending(int32_t id, int32_t ext_id, int32_t place, const std::string& document);
  // Its answer: the platform's id, or Refused (`platform_id` 0) when the
  // answer gave none.
  void CreateAnswered(int32_t id, int32_t platform_id, const std::string& response);
  void CreateRefused(int32_t id);
  // A step of an object created earlier goes out now; for Upload,
  // `document` is the stored map path and `digest` the file's.
  void StepSending(int32_t id, TObjectStep step, const std::string& document,
                   const std::string& digest = {});
  void StepAnswered(int32_t id, TObjectStep step);
  // The answer of links added to object `id` by a sync (its document sent
  // with StepSending): the platform now links it to `guard_ids` (joined
  // with ", ").
  void GuardsLinked(int32_t id, const std::string& guard_ids);

  // Syncs to disk that many times so far (for the benchmark and tests).
  int64_t Syncs() const;
  // A write failed: every later one is refused.
  bool Broken() const;

 private:
  TMigrationStore(sqlite3* db, std::string file_name);
  static std::unique_ptr<TMigrationStore> CreateNew(const std::string& file_name,
                                                    const TMigrationSettings& settings);
  // One bound value of a statement: a number, or bytes when IsText.
  struct TValue {
    bool IsText = false;
    int64_t Number = 0;
    std::string Text;
    TValue(int64_t number) : Number(number) {}  // NOLINT: values read as written
    TValue(std::string text) : IsText(true), Text(std::move(text)) {}  // NOLINT
  };
  struct TWrite;
  enum class TWriteKind {
    Deferred,   // applied with the next write that commits (or the store's end)
    Committed,  // committed before it returns: it survives the death of the process
    Synced,     // on disk before it returns: it survives a power cut too
  };
  // Applies `sql` with `values` in one transaction shared with the writes
  // that wait beside it and those deferred before it.
  void Write(const char* sql, std::vector<TValue> values, TWriteKind kind);
  // Commits the deferred writes.
  void Flush();
  void Apply(const TWrite& write);
  void Execute(const char* sql);

  sqlite3* FDb;
  std::map<const char*, sqlite3_stmt*> FStatements;  // by their literal; the committer's
  std::string FFileName;
  mutable std::mutex FMutex;
  std::condition_variable FCommitted;
  std::vector<TWrite*> FWaiting;
  std::vector<TWrite> FDeferred;
  bool FCommitting = false;
  std::string FBroken;  // why writes are refused; empty while they are not
  int64_t FSyncs = 0;
  std::atomic<bool> FUploadAcceptKnown{false};  // UploadAcceptReached was written
};

// The state file that belongs beside a migration's first log: its name with
// ".log" replaced by ".state".
std::string StateFileNextTo(const std::string& first_log);
