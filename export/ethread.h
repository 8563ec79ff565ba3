// TExportThread: one export run from the Halvex database to the Marivon
// platform, on a worker thread of its own.
//
// The owner (window or console runner) creates it suspended, hands it its
// settings (run_settings.h), starts it, polls GetProgress/IsRunning, and
// destroys it; the destructor sets the terminate request and waits for the
// run's end while the owner's queue keeps being served. Every report line is
// handed to the owner's `show_last_line` operation on the main thread
// (through the queue), which reads it back with GetLastLine.
//
// The run reaches the source and the platform only through the ports it is
// made with (run_source.h, platform_session.h), and keeps the migration's
// state in its store (migration_store.h), written ahead of every request.
// One object loop serves every kind of run: one object after another on the
// run's thread, or several side by side (object_senders.h), whose requests
// run on slot threads that touch nothing but their object, their client and
// the store; the source, the log, the report lines, the tally and the
// mapping file stay on the run's thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "export/http_platform_session.h"
#include "export/migration_store.h"
#include "export/object_outcome.h"
#include "export/object_send.h"
#include "export/object_senders.h"
#include "export/platform_session.h"
#include "export/reader_documents.h"
#include "export/resume_plan.h"
#include "export/run_settings.h"
#include "export/run_source.h"
#include "export/run_tally.h"
#include "export/sim_set.h"
#include "export/sync_plan.h"
#include "export/sync_report.h"
#include "platform/worker_thread.h"
#include "source/db_options.h"
#include "source/object_data.h"

class TApiClient;
class TLogger;
class TMappingFile;
class TMigrationStore;
class TObjectSender;
namespace platform {
class TTlsTrust;
}
class TGuardPasswords;

// The run's ways to the outside; the default ones reach the Halvex database
// and the platform over HTTP.
struct TRunPorts {
  std::function<std::unique_ptr<TRunSource>(const TDBoptions&)> MakeSource;
  std::function<std::unique_ptr<TPlatformSession>(const THttpSessionSetup&)> MakeSession;
};
TRunPorts DatabaseAndHttpPorts();

// How a run ended, for owners that need more than IsRunning.
enum class TRunEnd {
  NotEnded,        // still working, never started, or left by an unexpected error
  Completed,       // every object examined, summary written
  Stopped,         // the terminate request cut the object loop, summary written
  ConnectionLost,  // the target failed during an object, summary written
  NoObjects,       // the objects could not be read, summary written (total 0)
  EndedEarly,      // stopped at the objects group or guard step, no summary
  Refused,         // a resume that does not fit the source or the platform, nothing sent
  StateLost,       // the migration's state could not be written, summary written
};

class TExportThread : public platform::TWorkerThread {
 public:
  TExportThread(platform::TSyncQueue& queue, std::function<void()> show_last_line,
                TRunPorts ports = DatabaseAndHttpPorts());
  ~TExportThread() override;

  // The run's settings. An Export run creates the migration's state file
  // `state_file` (next to its log) before its first request; a Resume run is
  // given the opened store of the migration it finishes (SetResume). Called
  // before the run is started.
  void SetSettings(TRunSettings settings, std::string state_file = {});
  void SetLogFileName(const std::string& file_name);
  // The certificates an "https" target is checked against; without a call
  // the run uses the system's store, loaded at its first https request.
  // Called before the run is started.
  void SetTrust(std::shared_ptr<platform::TTlsTrust> trust) { FTrust = std::move(trust); }
  // Finishes the migration kept in `store`, whose newest log is `log_name`
  // (named in the run's log). Called before the run is started.
  void SetResume(std::unique_ptr<TMigrationStore> store, const std::string& log_name);
  // Each guard account this run creates gets a password of its own from
  // `passwords` (guard_passwords.h), on record before its create leaves;
  // without a call, the fixed password. Called before the run is started.
  void SetGuardPasswords(std::shared_ptr<TGuardPasswords> passwords) {
    FGuardPasswords = std::move(passwords);
  }
  // Brings the platform up to date with the source for the migration kept
  // in `store`, whose newest log is `log_name` (named in the run's log); a
  // SyncPlan run (the settings' mode) only tells what it would send.
  // Called before the run is started, after SetSettings.
  void SetSync(std::unique_ptr<TMigrationStore> store, const std::string& log_name);

  int32_t GetProgress() const { return FProgress.load(); }
  bool IsRunning() const { return FRunning.load(); }
  // Safe on the main thread while the worker waits in ReportLine, and after the run.
  std::string GetLastLine() const;
  // Final once Finished() is true.
  TRunEnd RunEnd() const { return FRunEnd.load(); }
  // How the source connection is protected (TDbReader::SecurityDescription),
  // once the reader has connected; "" before. Safe where GetLastLine is.
  std::string SourceSecurity() const;
  // Empty while every report line has reached the log file; else why the
  // first one did not (the file lacks it). Safe where GetLastLine is.
  std::string LogFailure() const;
  // Final once Finished() is true: every selected object is exported, by
  // this run or by those it resumes (a sync: every one that can be brought
  // up to date is).
  bool AllExported() const { return FAllExported.load(); }
  // Final once Finished() is true: the run got the objects group's id (made
  // it, or found the one it resumes), so a later run can resume it.
  bool GroupKnown() const { return FGroupKnown.load(); }

 protected:
  void Execute() override;

 private:
  void RunExport();
  void ReportLine(const std::string& line);
  // Runs one step that talks to the target; an error of the HTTP session is
  // reported as a lost connection, a state that cannot be written likewise,
  // and gives false.
  bool TalkToTarget(const std::function<void()>& step);
  // The migration's state for an Export run; false (reported) when it
  // cannot be made.
  bool CreateStore();
  // The object senders of the run (FSender): one at a time on the run's
  // client, or the slots of --parallel, which also carry the guard creates.
  void MakeSender();
  // The run's first steps on the platform: the objects group and the
  // guards, made afresh or, on a resume, found in the state. 0 when the run
  // must end early (reported).
  int32_t PrepareTarget();
  // Guard accounts and a guard group whose create got no answer may exist:
  // named, and the resume goes no further unless they may be sent again.
  bool GuardsUncertain(const TPgrList& teams);
  // Reads the selected objects into FObjects; reports when it cannot.
  bool ReadObjects();
  // The object's pre-export checks, its warnings into `outcome`.
  void CheckObject(TObjectData& object, TObjectOutcome& outcome);
  // What is left of each object and whose records will be read, in object order.
  struct TObjectPlan {
    std::vector<TPlannedStep> Steps;
    std::vector<TObjectOutcome> Outcomes;
    std::vector<int32_t> ReadIds;   // the objects whose records will be read, in order
    std::vector<size_t> ReadsFrom;  // per object: where its own and later ones begin
    std::span<const int32_t> ReadIdsFrom(int32_t place) const {
      return std::span<const int32_t>(ReadIds).subspan(ReadsFrom[static_cast<size_t>(place)]);
    }
  };
  TObjectPlan PlanObjects();
  // The one object loop: takes each object through the checks and hands
  // `job_for` its job to `sender`, taking what each one reported and how it
  // went in object order.
  using TJobFor = std::function<TObjectSender::TJob(int32_t place, TObjectPlan& plan)>;
  TRunEnd ObjectLoop(TObjectSender& sender, TObjectPlan& plan, const TJobFor& job_for);
  // The objects' requests (Export and Resume).
  TRunEnd ExportObjects(int32_t group_id);
  // The objects' records and documents, parsed as JSON, nothing sent.
  TRunEnd CheckObjects();
  // Takes the objects from `place` on, which this run did not reach: what
  // earlier runs finished for them still counts.
  void TakeUnreached(int32_t place, TObjectPlan& plan);
  // What the card and guard links of `object` are made from: its records,
  // or only its guard ids once its card is saved.
  TObjectReads RecordsFor(const TObjectData& object, const TObjectOutcome& outcome,
                          std::span<const int32_t> read_ids);
  // An object created earlier (`step` Finish) whose steps are all done
  // needs no request.
  bool NothingLeft(const TObjectData& object, TPlannedStep step, const TObjectOutcome& outcome);
  // Creates the mapping file when one is asked for; reports when it cannot.
  void OpenMapping();
  // Takes the next object's outcome in object order: tally, mapping row, progress.
  // `reached`: the object came up in this run's loop (not left by a stop or a break).
  void TakeOutcome(TObjectOutcome outcome, bool reached);
  void EndEarly(TRunEnd end = TRunEnd::EndedEarly);
  // Sync (ethread_sync.cpp). Compares the source now with the state into
  // FSyncPlan, reading every object's records; nothing is sent.
  void MakeSyncPlan();
  // The job of a sync for an object on the platform; empty for one that is
  // created or held as in any run.
  TObjectSender::TJob SyncJob(int32_t place, TObjectPlan& plan, const TObjectTarget& target,
                              bool side_by_side, bool& upload_accept);
  // The status of a sync's object the loop did not reach.
  TObjectStatus UnreachedSyncStatus(int32_t place) const;
  // The lines that follow a sync's summary; whether every object that can
  // be brought up to date is.
  bool EndSync(TRunEnd end);
  void Summary();
  // Closes the run's ports and store, telling the store how it ended.
  void ReleaseRun(TRunEnd end);

  std::atomic<int32_t> FProgress{0};
  std::atomic<bool> FRunning{false};
  TRunPorts FPorts;
  TRunSettings FSettings;
  std::unique_ptr<TRunSource> FSource;
  mutable std::mutex FLastLineMutex;
  std::string FLastLine;
  std::unique_ptr<TApiClient> FApi;  // holds the run's platform session
  // While the objects group and guards are made: the senders begin every
  // job (a stop is heard at the first object, as one at a time).
  std::atomic<bool> FPreparing{false};
  std::unique_ptr<TLogger> FLogger;
  std::string FLogFileName;
  std::string FLogFailure;      // under FLastLineMutex
  std::string FSourceSecurity;  // under FLastLineMutex
  std::shared_ptr<TGuardPasswords> FGuardPasswords;
  TSimSet FSimList;
  std::shared_ptr<platform::TTlsTrust> FTrust;
  std::atomic<TRunEnd> FRunEnd{TRunEnd::NotEnded};
  std::atomic<bool> FAllExported{false};
  std::atomic<bool> FGroupKnown{false};
  std::string FStateFile;                   // Export: the state file to make
  std::unique_ptr<TMigrationStore> FStore;  // the migration's state
  std::optional<TMigrationRecord> FResume;  // Resume: the state as the run found it
  int64_t FRunNumber = 0;                   // this run in the store
  std::string FResumedLog;
  std::unique_ptr<TMappingFile> FMapping;
  // Sync: what it sends, per object the card to save again, and what went through.
  std::optional<TSyncPlan> FSyncPlan;
  std::vector<std::string> FSyncCards;
  std::vector<TSyncDone> FSyncDone;
  TObjectList FObjects;  // a resume reads them before anything is sent
  // Per object of the loop: whether the connection held (written by its job
  // before its lines are handed back); and whether any job lost it.
  std::vector<char> FConnected;
  std::atomic<bool> FLost{false};
  TRunTally FTally;
  std::function<void()> FShowLastLine;
  // Made after FApi, released before it; declared last, so that its jobs,
  // which reach into the members above, end before any of them goes.
  std::unique_ptr<TObjectSender> FSender;
};
