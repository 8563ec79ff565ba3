// TExportThread: RunExport, the run's steps in order, the object loop and
// ReportLine.
#include "export/ethread.h"

#include <atomic>

#include "export/api_client.h"
#include "export/checks.h"
#include "export/db_run_source.h"
#include "export/document_check.h"
#include "export/documents.h"
#include "export/groups_guards.h"
#include "export/mapping_file.h"
#include "export/migration_open.h"
#include "export/object_send.h"
#include "export/picture_upload.h"
#include "export/report_labels.h"
#include "export/summary.h"
#include "log/log_unit.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"
#include "platform/tls_trust.h"
#include "source/object_filter.h"

namespace {

// A database client's message as one report line: each line break becomes one blank.
std::string OneLine(const std::string& text) {
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  return line;
}

// The record of the object at `place`, nothing done for it yet.
TObjectOutcome FreshOutcome(const TObjectData& object, int32_t place) {
  TObjectOutcome outcome;
  outcome.Place = place;
  outcome.Id = object.Id;
  outcome.ExtId = object.ExtId;
  return outcome;
}

// How a run ended, as its record in the migration's state says it.
const char* EndName(TRunEnd end) {
  switch (end) {
    case TRunEnd::Completed:
      return "completed";
    case TRunEnd::Stopped:
      return "stopped";
    case TRunEnd::ConnectionLost:
      return "connection lost";
    case TRunEnd::NoObjects:
      return "objects not readable";
    case TRunEnd::EndedEarly:
      return "ended early";
    case TRunEnd::Refused:
      return "refused";
    case TRunEnd::StateLost:
      return "state not written";
    case TRunEnd::NotEnded:
      break;
  }
  return "";
}

}  // namespace

TRunPorts DatabaseAndHttpPorts() {
  return {
      [](const TDBoptions& options) { return std::make_unique<TDbRunSource>(options); },
      [](const THttpSessionSetup& setup) { return std::make_unique<THttpPlatformSession>(setup); }};
}

TExportThread::TExportThread(platform::TSyncQueue& queue, std::function<void()> show_last_line,
                             TRunPorts ports)
    : platform::TWorkerThread(queue),
      FPorts(std::move(ports)),
      FShowLastLine(std::move(show_last_line)) {}

TExportThread::~TExportThread() {
  Terminate();
  WaitFor();
}

void TExportThread::SetSettings(TRunSettings settings, std::string state_file) {
  FSettings = std::move(settings);
  FStateFile = std::move(state_file);
}

void TExportThread::SetLogFileName(const std::string& file_name) { FLogFileName = file_name; }

void TExportThread::SetSync(std::unique_ptr<TMigrationStore> store, const std::string& log_name) {
  FStore = std::move(store);
  FResumedLog = log_name;
}

void TExportThread::SetResume(std::unique_ptr<TMigrationStore> store, const std::string& log_name) {
  FSettings.Mode = TRunMode::Resume;
  FStore = std::move(store);
  FResumedLog = log_name;
}

std::string TExportThread::GetLastLine() const {
  std::lock_guard<std::mutex> lock(FLastLineMutex);
  return FLastLine;
}

void TExportThread::ReportLine(const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(FLastLineMutex);
    FLastLine = line;
  }
  FLogger->AddLine(line);
  if (FLogger->EntryLost() && FLogFailure.empty()) {
    std::lock_guard<std::mutex> lock(FLastLineMutex);
    FLogFailure = FLogger->FirstFailure().empty() ? "unknown error" : FLogger->FirstFailure();
  }
  if (FShowLastLine) Synchronize(FShowLastLine);
}

std::string TExportThread::SourceSecurity() const {
  std::lock_guard<std::mutex> lock(FLastLineMutex);
  return FSourceSecurity;
}

std::string TExportThread::LogFailure() const {
  std::lock_guard<std::mutex> lock(FLastLineMutex);
  return FLogFailure;
}

void TExportThread::Execute() { RunExport(); }

bool TExportThread::TalkToTarget(const std::function<void()>& step) {
  return ::TalkToTarget([this](const std::string& line) { ReportLine(line); }, step);
}

void TExportThread::RunExport() {
  static const std::string kNoDatabase = platform::Utf8ToCp1251("НЕТ СОЕДИНЕНИЯ С БАЗОЙ ДАННЫХ: ");
  static const std::string kObjectsPhase = platform::Utf8ToCp1251("СОЗДАЕМ ОБЪЕКТЫ");
  static const std::string kCheckPhase =
      platform::Utf8ToCp1251("ПРОВЕРКА ОБЪЕКТОВ БЕЗ ОТПРАВКИ НА ПЛАТФОРМУ");

  FLogger = std::make_unique<TLogger>(FLogFileName);
  FProgress = 0;
  FRunning = true;
  const bool resume = FSettings.Mode == TRunMode::Resume;
  const bool sync = FSettings.Mode == TRunMode::Sync || FSettings.Mode == TRunMode::SyncPlan;
  if (resume) ReportLine(ResumedFromLabel() + platform::Utf8ToCp1251(FResumedLog));
  if (sync) ReportLine(SyncedFromLabel() + platform::Utf8ToCp1251(FResumedLog));

  // The source is reached before anything is made on the platform: a run
  // that could not read its objects must not leave a group behind.
  FSource = FPorts.MakeSource(FSettings.Db);
  std::string database_error;
  if (!FSource->Connect(database_error)) {
    ReportLine(kNoDatabase + OneLine(database_error));
    EndEarly();
    return;
  }
  {
    std::lock_guard<std::mutex> lock(FLastLineMutex);
    FSourceSecurity = FSource->SecurityDescription();
  }

  TRunEnd end = TRunEnd::NotEnded;
  if (FSettings.Mode == TRunMode::Check) {
    ReportLine(" ");
    ReportLine(kCheckPhase);
    ReportLine(" ");
    end = CheckObjects();
  } else {
    if (resume || sync) {
      FResume = FStore->Read();
      // Whatever does not fit is found before the first request.
      if (!ReadObjects()) {
        EndEarly(TRunEnd::Refused);
        return;
      }
      const std::string mismatch =
          resume ? FirstMismatch(FObjects, *FResume, FSettings.ObjPrefix) : std::string();
      if (!mismatch.empty()) {
        ReportLine(mismatch);
        EndEarly(TRunEnd::Refused);
        return;
      }
      if (sync) MakeSyncPlan();
      if (FSettings.Mode == TRunMode::SyncPlan) {
        // The plan: nothing is sent, nothing written into the state.
        for (const std::string& line : SyncLines(*FSyncPlan, nullptr, FSyncPlan->NewTeams)) {
          ReportLine(line);
        }
        ReleaseRun(TRunEnd::Completed);
        FRunEnd = TRunEnd::Completed;
        FRunning = false;
        return;
      }
    } else if (!CreateStore()) {
      EndEarly(TRunEnd::Refused);
      return;
    }
    try {
      FRunNumber = FStore->BeginRun(resume ? "resume" : sync ? "sync" : "export", FLogFileName);
    } catch (const EStateError& error) {
      ReportLine(StateFailedLabel() + platform::Utf8ToCp1251(error.what()));
      EndEarly(TRunEnd::Refused);
      return;
    }
    if (!FTrust) FTrust = std::make_shared<platform::TTlsTrust>();
    FApi = std::make_unique<TApiClient>(
        FSettings.Url, FSettings.User, FSettings.Password,
        [this](const std::string& line) { ReportLine(line); },
        FPorts.MakeSession({FSettings.User, FSettings.Password, FSettings.ReadTimeout, FTrust,
                            FSettings.KeepAlive}));
    // The headers go on as they were when the run broke off.
    if (resume && FResume->UploadReachedPlatform) FApi->Session().SetUploadAccept(true);
    MakeSender();
    FPreparing = true;
    const int32_t group_id = PrepareTarget();
    FPreparing = false;
    if (group_id == 0) {
      EndEarly(FStore->Broken() ? TRunEnd::StateLost : TRunEnd::EndedEarly);
      return;
    }
    ReportLine(" ");
    ReportLine(kObjectsPhase);
    ReportLine(" ");
    end = ExportObjects(group_id);
  }
  Summary();
  FAllExported = sync ? EndSync(end) : FTally.AllExported() && end == TRunEnd::Completed;
  ReleaseRun(end);
  FRunEnd = end;
  FRunning = false;
}

bool TExportThread::CreateStore() {
  try {
    FStore = TMigrationStore::Create(FStateFile, MigrationSettingsOf(FSettings));
    return true;
  } catch (const EStateError& error) {
    ReportLine(StateFailedLabel() + platform::Utf8ToCp1251(error.what()));
    return false;
  }
}

void TExportThread::MakeSender() {
  if (FSettings.Parallel <= 1) {
    FSender = std::make_unique<TInlineSender>(*FApi);
    return;
  }
  // As many objects again as there are slots are read and wait to begin,
  // so that a slot that finishes takes the next at once instead of waiting
  // for the oldest object to be taken. The guard accounts go out on the
  // same slots, and their connections stay for the objects.
  const auto slots = static_cast<size_t>(FSettings.Parallel);
  FSender = std::make_unique<TObjectSenders>(
      slots, [this](TApiClient::TReport report) { return FApi->Twin(report); }, slots,
      [this] { return FPreparing || (!FLost && !Terminated()); });
}

int32_t TExportThread::PrepareTarget() {
  static const std::string kGuardsPhase = platform::Utf8ToCp1251("СОЗДАЕМ ГБР");
  int32_t group_id = 0;
  if (FResume) {
    bool found = false;
    if (!TalkToTarget([&] { found = FindObjectsGroup(*FApi); }) || !found) return 0;
    group_id = FResume->ObjectsGroupId;
  } else if (!TalkToTarget([&] { group_id = EnsureObjectsGroup(*FApi, FStore.get()); }) ||
             group_id == 0) {
    return 0;
  }
  FGroupKnown = true;

  ReportLine(" ");
  ReportLine(kGuardsPhase);
  ReportLine(" ");
  TPgrList& teams = FSource->Teams();
  int32_t guard_group_id = 0;
  if (FResume) {
    // The guard accounts made earlier are used again; only the missing ones are made.
    guard_group_id = FResume->GuardGroupId;
    for (TPgrData& team : teams) {
      const auto it = FResume->Guards.find(team.Id);
      if (it != FResume->Guards.end() && it->second.State == TStepState::Answered) {
        team.GuardId = it->second.GuardId;
      }
    }
    if (GuardsUncertain(teams)) return 0;
  }
  bool guards_created = false;
  if (!TalkToTarget([&] {
        guards_created = CreateGuards(*FApi, teams, guard_group_id, FGuardPasswords.get(),
                                      FStore.get(), FSender.get());
      }) ||
      !guards_created) {
    return 0;
  }
  return group_id;
}

bool TExportThread::GuardsUncertain(const TPgrList& teams) {
  static const std::string kHeldGroup =
      platform::Utf8ToCp1251("НЕТ ОТВЕТА НА СОЗДАНИЕ ГРУППЫ ГБР, ПОВТОРНО НЕ ОТПРАВЛЯЕТСЯ");
  static const std::string kHeldGuard =
      platform::Utf8ToCp1251("НЕТ ОТВЕТА НА СОЗДАНИЕ ГБР, ПОВТОРНО НЕ ОТПРАВЛЯЕТСЯ: ");
  if (FSettings.ResendUncertain) return false;
  bool uncertain = false;
  if (FResume->GuardGroup == TStepState::Sent) {
    ReportLine(kHeldGroup);
    uncertain = true;
  }
  for (const TPgrData& team : teams) {
    const auto it = FResume->Guards.find(team.Id);
    if (team.GuardId == 0 && it != FResume->Guards.end() && it->second.State == TStepState::Sent) {
      ReportLine(kHeldGuard + team.Name + " (gbr" + platform::IntToStr(team.Id) + ")");
      uncertain = true;
    }
  }
  return uncertain;
}

bool TExportThread::ReadObjects() {
  static const std::string kNoObjects = platform::Utf8ToCp1251("НЕТ ОБЪЕКТОВ ДЛЯ ЭКСПОРТА: ");
  std::string read_error;
  if (FSource->ReadObjects(FObjects, read_error)) return true;
  ReportLine(kNoObjects + read_error);
  return false;
}

void TExportThread::CheckObject(TObjectData& object, TObjectOutcome& outcome) {
  for (std::string warning :
       {CheckSims(object, FSimList), CheckMapFile(object, FSettings.MapsFolder)}) {
    if (!warning.empty()) outcome.Warnings.push_back(std::move(warning));
  }
}

TRunEnd TExportThread::ObjectLoop(TObjectSender& sender, TObjectPlan& plan,
                                  const TJobFor& job_for) {
  const int32_t total = FTally.Total();
  // Whether the connection held during each object: written by its job
  // before its lines are handed back, read here after.
  FConnected.assign(static_cast<size_t>(total), 1);
  FLost = false;
  TRunEnd end = TRunEnd::Completed;
  int32_t next = 0;   // the next object to start
  int32_t place = 0;  // the next object to take
  for (;; ++place) {
    // No object starts after a lost connection; those on their way finish.
    while (next < total && sender.HasRoom() && end == TRunEnd::Completed && !FLost) {
      if (Terminated()) {
        end = TRunEnd::Stopped;
        break;
      }
      CheckObject(FObjects[next], plan.Outcomes[next]);
      sender.Start(job_for(next, plan));
      ++next;
    }
    if (sender.Idle()) break;
    TObjectSender::TFinished finished = sender.TakeNext();
    // A stop or a lost connection came before it began: neither it nor a
    // later one did anything.
    if (!finished.Begun) {
      if (end == TRunEnd::Completed) end = TRunEnd::Stopped;
      break;
    }
    for (const std::string& line : finished.Lines) ReportLine(line);
    if (finished.Error) std::rethrow_exception(finished.Error);
    TakeOutcome(std::move(plan.Outcomes[place]), true);
    if (!FConnected[static_cast<size_t>(place)]) end = TRunEnd::ConnectionLost;
  }
  TakeUnreached(place, plan);
  return end;
}

TRunEnd TExportThread::ExportObjects(int32_t group_id) {
  FSimList.Clear();
  // A resume has read the objects already.
  if (!FResume && !ReadObjects()) return TRunEnd::NoObjects;
  const int32_t total = static_cast<int32_t>(FObjects.size());
  FTally.Begin(total);
  OpenMapping();
  TObjectPlan plan = PlanObjects();

  const TObjectTarget target{group_id,        FSettings.ObjPrefix,
                             FSettings.Scode, FSettings.Mode == TRunMode::Resume,
                             FStore.get(),    FSettings.MapsFolder};
  TObjectSender* sender = FSender.get();
  // Side by side, the Accept value the run's one session would carry at
  // each object: the upload's from the first object whose route map goes out on.
  bool upload_accept = FApi->Session().UploadAccept();
  const bool side_by_side = sender->SideBySide();
  // The jobs reach into the plan and the locals above: however the loop
  // ends (an error escaping an object too), the senders wait for the jobs
  // still on their way before those go.
  struct TSendersEnd {
    std::unique_ptr<TObjectSender>& Senders;
    ~TSendersEnd() { Senders.reset(); }
  } senders_end{FSender};

  TRunEnd end =
      ObjectLoop(*sender, plan, [&](int32_t place, TObjectPlan& p) -> TObjectSender::TJob {
        if (FSyncPlan) {
          if (TObjectSender::TJob job = SyncJob(place, p, target, side_by_side, upload_accept)) {
            return job;
          }
        }
        const TObjectData& object = FObjects[place];
        TObjectOutcome& outcome = p.Outcomes[place];
        const TPlannedStep step = p.Steps[place];
        const bool nothing_left = NothingLeft(object, step, outcome);
        const bool sends = step != TPlannedStep::Hold && !nothing_left;
        const std::span<const int32_t> read_ids = p.ReadIdsFrom(place);
        // Side by side the records are read here, on the run's thread, before
        // the object goes: the slots touch no database. One at a time they are
        // read once the create is answered.
        std::shared_ptr<TObjectReads> records;
        if (side_by_side && sends) {
          records = std::make_shared<TObjectReads>(RecordsFor(object, outcome, read_ids));
        }
        const bool accept = upload_accept;
        if (sends && !outcome.PictureSent && UploadWillPost(object.MapFile, FSettings.MapsFolder)) {
          upload_accept = true;
        }
        return [this, &object, &outcome, &target, step, nothing_left, records, read_ids, accept,
                side_by_side, place](TApiClient& api) {
          if (side_by_side) api.Session().SetUploadAccept(accept);
          const auto reads = [&] {
            return records ? std::move(*records) : RecordsFor(object, outcome, read_ids);
          };
          if (!SendObject(api, object, step, nothing_left, target, reads, outcome)) {
            FConnected[static_cast<size_t>(place)] = 0;
            FLost = true;
          }
        };
      });
  return FStore->Broken() ? TRunEnd::StateLost : end;
}

TExportThread::TObjectPlan TExportThread::PlanObjects() {
  const size_t total = FObjects.size();
  TObjectPlan plan;
  plan.Steps.resize(total);
  plan.Outcomes.reserve(total);
  plan.ReadsFrom.resize(total);
  for (size_t place = 0; place < total; ++place) {
    const TObjectData& object = FObjects[place];
    TObjectOutcome& outcome =
        plan.Outcomes.emplace_back(FreshOutcome(object, static_cast<int32_t>(place)));
    plan.Steps[place] =
        PlanObject(object, FResume ? &*FResume : nullptr, FSettings.ResendUncertain, outcome);
    plan.ReadsFrom[place] = plan.ReadIds.size();
    // A sync has read the records of the objects on the platform already.
    if (plan.Steps[place] == TPlannedStep::Create ||
        (plan.Steps[place] == TPlannedStep::Finish && !outcome.CardSaved && !FSyncPlan)) {
      plan.ReadIds.push_back(object.Id);
    }
  }
  return plan;
}

void TExportThread::TakeUnreached(int32_t place, TObjectPlan& plan) {
  for (; place < FTally.Total(); ++place) {
    TObjectOutcome& outcome = plan.Outcomes[place];
    if (FSyncPlan) {
      outcome.Status = UnreachedSyncStatus(place);
    } else if (NothingLeft(FObjects[place], plan.Steps[place], outcome)) {
      outcome.Status =
          outcome.PictureUncertain ? TObjectStatus::Uncertain : TObjectStatus::Exported;
    }
    TakeOutcome(std::move(outcome), false);
  }
}

TObjectReads TExportThread::RecordsFor(const TObjectData& object, const TObjectOutcome& outcome,
                                       std::span<const int32_t> read_ids) {
  if (outcome.CardSaved) {
    TObjectReads reads;
    reads.Guards = FSource->ObjectGuards(object.Id);
    return reads;
  }
  const bool own = !read_ids.empty() && read_ids.front() == object.Id;
  return FSource->Records(object.Id, own ? read_ids.subspan(1) : read_ids);
}

bool TExportThread::NothingLeft(const TObjectData& object, TPlannedStep step,
                                const TObjectOutcome& outcome) {
  if (step != TPlannedStep::Finish || !outcome.CardSaved) return false;
  if (!outcome.PictureSent && IsPictureFile(object.MapFile)) return false;
  return outcome.GuardsLinked || FSource->ObjectGuards(object.Id).empty();
}

void TExportThread::OpenMapping() {
  static const std::string kNoMapping =
      platform::Utf8ToCp1251("ПРЕДУПРЕЖДЕНИЕ: ФАЙЛ СООТВЕТСТВИЯ НЕ ЗАПИСАН: ");
  if (FSettings.MappingFile.empty()) return;
  try {
    FMapping = std::make_unique<TMappingFile>(FSettings.MappingFile);
  } catch (const std::exception& error) {
    // The run goes on: the mapping is a by-product, like the log.
    ReportLine(kNoMapping + platform::Utf8ToCp1251(error.what()));
  }
}

void TExportThread::TakeOutcome(TObjectOutcome outcome, bool reached) {
  if (FMapping) FMapping->AddRow(outcome);
  if (reached && outcome.Status == TObjectStatus::Exported && FTally.Total() > 0) {
    FProgress = static_cast<int32_t>(static_cast<int64_t>(outcome.Place) * 100 / FTally.Total());
  }
  FTally.Take(std::move(outcome));
}

TRunEnd TExportThread::CheckObjects() {
  static const std::string kIgnored =
      platform::Utf8ToCp1251("ПРОВЕРКА: ПРОПУЩЕН ЭЛЕМЕНТ СПИСКА ОБЪЕКТОВ: ");
  static const std::string kBadDocument = platform::Utf8ToCp1251("ПРОВЕРКА: НЕВЕРНЫЙ JSON (");
  for (const std::string& item : IgnoredItems(FSettings.Db.ObjectList)) {
    ReportLine(kIgnored + item);
  }
  FSimList.Clear();
  TPgrList& teams = FSource->Teams();
  auto check = [&](const std::string& what, const std::string& document) {
    if (document.empty()) return;
    const std::string fault = JsonFault(document);
    if (!fault.empty()) ReportLine(kBadDocument + what + "): " + fault + ": " + document);
  };
  for (const TPgrData& team : teams) check("gbr" + platform::IntToStr(team.Id), GuardJson(team, 0));
  if (!ReadObjects()) return TRunEnd::NoObjects;
  for (const std::string& line : SharedExtIdLines(FObjects)) ReportLine(line);
  FTally.Begin(static_cast<int32_t>(FObjects.size()));
  TObjectPlan plan = PlanObjects();
  // Nothing is sent: the one-at-a-time loop with no client in use.
  TApiClient unused(FSettings.Url, FSettings.User, FSettings.Password, nullptr);
  TInlineSender sender(unused);
  return ObjectLoop(sender, plan, [&](int32_t place, TObjectPlan& p) -> TObjectSender::TJob {
    return [&, place](TApiClient&) {
      TObjectData& object = FObjects[place];
      TObjectOutcome& outcome = p.Outcomes[place];
      const TObjectReads reads = FSource->Records(object.Id, {});
      const std::string tag = ObjectTag(object);
      check(tag, BuildObjectJson(object, 0, FSettings.ObjPrefix));
      check(tag, CardJsonFrom(reads, object, 0, 0, FSettings.Scode));
      check(tag, GuardsJsonFrom(reads, 0));
      outcome.Status = TObjectStatus::Exported;
    };
  });
}

void TExportThread::EndEarly(TRunEnd end) {
  ReleaseRun(end);
  FRunEnd = end;
  FProgress = 100;
  FRunning = false;
}

void TExportThread::Summary() {
  FSimList.Clear();
  for (const std::string& line :
       SummaryLines(FTally.Total(), FTally.Exported(), FTally.FailedList(), FTally.Warnings())) {
    ReportLine(line);
  }
}

void TExportThread::ReleaseRun(TRunEnd end) {
  FSender.reset();  // waits for what is on its way, which may reach the source's teams
  if (FSource) FSource->Disconnect();
  FSource.reset();
  FApi.reset();
  FMapping.reset();
  if (FStore && FRunNumber != 0) {
    try {
      FStore->EndRun(FRunNumber, EndName(end));
    } catch (const EStateError&) {
      // The run's record stays open; a later run still finds the migration.
    }
  }
  FStore.reset();
  FLogger.reset();
  FObjects.clear();
}
