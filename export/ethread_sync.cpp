// TExportThread's sync: the plan made from the source and the state before
// any request, the job of an object on the platform, and the lines that
// follow the summary.
#include <algorithm>
#include <map>

#include "export/checks.h"
#include "export/documents.h"
#include "export/ethread.h"
#include "export/groups_guards.h"
#include "export/map_path.h"
#include "export/object_update.h"
#include "export/picture_upload.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text_list.h"
#include "source/json_escape.h"

namespace {

// The SHA-256 of the route map an upload would post now; empty when none would be.
std::string MapDigestNow(const std::string& map_file, const std::string& maps_folder) {
  if (!UploadWillPost(map_file, maps_folder)) return {};
  try {
    return ContentDigest(platform::ReadWholeFile(MapFileSystemPath(map_file, maps_folder)));
  } catch (const std::exception&) {
    return {};  // the upload would report it
  }
}

// The guard id the state holds for each team id of `teams`, joined with ", ".
std::string GuardIdsOfTeams(const std::vector<int32_t>& teams, const TPgrList& source_teams) {
  std::string ids;
  for (const int32_t team : teams) {
    for (const TPgrData& known : source_teams) {
      if (known.Id == team && known.GuardId > 0) {
        platform::AppendToList(ids, platform::IntToStr(known.GuardId));
      }
    }
  }
  return ids;
}

// The password in a stored create-guard document (GuardJson's): its
// escaped text runs to the first double quote without a backslash before it.
std::string StoredGuardPassword(const std::string& document) {
  static const std::string kKey = "\"password\":\"";
  const size_t at = document.find(kKey);
  if (at == std::string::npos) return kFixedGuardPassword;
  const size_t first = at + kKey.size();
  size_t end = first;
  while (end < document.size() && document[end] != '"') end += document[end] == '\\' ? 2 : 1;
  return JsonUnescape(
      std::string_view(document).substr(first, std::min(end, document.size()) - first));
}

}  // namespace

void TExportThread::MakeSyncPlan() {
  const TMigrationRecord& state = *FResume;
  // The teams' guard ids as the state holds them; teams without an account
  // get ids no account has, so that their links show in the plan. They go
  // back to 0 before the guard step, which makes their accounts.
  TPgrList& teams = FSource->Teams();
  int32_t unused_id = 1;
  for (const auto& [team_id, guard] : state.Guards)
    unused_id = std::max(unused_id, guard.GuardId + 1);
  std::map<int32_t, int32_t> team_of_guard;
  std::vector<TSyncTeamNow> teams_now;
  for (TPgrData& team : teams) {
    const auto it = state.Guards.find(team.Id);
    const bool made = it != state.Guards.end() && it->second.State == TStepState::Answered;
    team.GuardId = made ? it->second.GuardId : unused_id++;
    team_of_guard[team.GuardId] = team.Id;
    // The account keeps the password it was made with (its own, or the
    // fixed one): only the team's own fields are compared.
    const std::string password =
        made ? StoredGuardPassword(it->second.Document) : kFixedGuardPassword;
    teams_now.push_back({team.Id, team.Name, GuardJson(team, state.GuardGroupId, password)});
  }

  // The objects on the platform, whose records are read to compare their cards.
  std::vector<int32_t> on_platform;
  for (const TObjectData& object : FObjects) {
    const auto it = state.Objects.find(object.Id);
    if (it != state.Objects.end() && it->second.Create == TStepState::Answered &&
        it->second.PlatformId != 0) {
      on_platform.push_back(object.Id);
    }
  }
  // The pre-export checks change the documents as the loop's will: on copies.
  TSimSet sims;
  std::vector<TSyncObjectNow> objects_now;
  FSyncCards.assign(FObjects.size(), {});
  size_t next_read = 0;
  for (const TObjectData& source_object : FObjects) {
    TObjectData object = source_object;
    CheckSims(object, sims);
    TSyncObjectNow& now = objects_now.emplace_back();
    now.Id = object.Id;
    now.ExtId = object.ExtId;
    now.CreateDocument = BuildObjectJson(object, state.ObjectsGroupId, FSettings.ObjPrefix);
    now.MapDigest = MapDigestNow(object.MapFile, FSettings.MapsFolder);
    if (next_read < on_platform.size() && on_platform[next_read] == object.Id) {
      ++next_read;
      const TObjectReads reads =
          FSource->Records(object.Id, std::span<const int32_t>(on_platform).subspan(next_read));
      const TStoredObject& stored = state.Objects.at(object.Id);
      if (!reads.Clean) {
        // A statement failed: what was not read must not overwrite the platform's card.
        now.CardDocument = stored.CardDocument;
        now.Teams = LinkedTeams(stored, state);
        continue;
      }
      now.CardDocument =
          CardJsonFrom(reads, object, stored.PlatformId, state.ObjectsGroupId, FSettings.Scode);
      for (const int32_t guard_id : GuardIdsOf(reads.Guards)) {
        if (const auto it = team_of_guard.find(guard_id); it != team_of_guard.end()) {
          now.Teams.push_back(it->second);
        }
      }
    }
  }
  for (TPgrData& team : teams) {
    const auto it = state.Guards.find(team.Id);
    if (it == state.Guards.end() || it->second.State != TStepState::Answered) team.GuardId = 0;
  }
  FSyncPlan =
      PlanSync(objects_now, teams_now, state, FSettings.Db.ObjectList, FSettings.ResendUncertain);
  for (size_t place = 0; place < objects_now.size(); ++place) {
    if (FSyncPlan->Objects[place].CardAgain) {
      FSyncCards[place] = std::move(objects_now[place].CardDocument);
    }
  }
  FSyncDone.assign(FObjects.size(), {});
}

TObjectSender::TJob TExportThread::SyncJob(int32_t place, TObjectPlan& plan,
                                           const TObjectTarget& target, bool side_by_side,
                                           bool& upload_accept) {
  const TSyncObject& sync = FSyncPlan->Objects[static_cast<size_t>(place)];
  if (sync.Step == TSyncStep::Create || sync.Step == TSyncStep::Hold) return {};
  TObjectOutcome& outcome = plan.Outcomes[place];
  if (sync.Step != TSyncStep::Update) {
    const TObjectStatus status =
        sync.NeedsHand() ? TObjectStatus::Differs : TObjectStatus::Exported;
    return [&outcome, status](TApiClient&) { outcome.Status = status; };
  }
  const TPgrList& teams = FSource->Teams();
  const TStoredObject& stored = FResume->Objects.at(sync.Id);
  TObjectUpdate update;
  update.Card = std::move(FSyncCards[static_cast<size_t>(place)]);
  update.AddGuardIds = GuardIdsOfTeams(sync.AddTeams, teams);
  update.LinkedAfter = GuardIdsOfTeams(LinkedTeams(stored, *FResume), teams);
  platform::AppendToList(update.LinkedAfter, update.AddGuardIds);
  update.MapAgain = sync.MapAgain;
  update.NeedsHand = sync.NeedsHand();
  const bool accept = upload_accept;
  if (sync.MapAgain) upload_accept = true;
  return [this, &outcome, &target, update, accept, side_by_side, place](TApiClient& api) {
    if (side_by_side) api.Session().SetUploadAccept(accept);
    if (!UpdateObject(api, FObjects[place], update, target, outcome,
                      FSyncDone[static_cast<size_t>(place)])) {
      FConnected[static_cast<size_t>(place)] = 0;
      FLost = true;
    }
  };
}

TObjectStatus TExportThread::UnreachedSyncStatus(int32_t place) const {
  const TSyncObject& sync = FSyncPlan->Objects[static_cast<size_t>(place)];
  if (sync.Step == TSyncStep::UpToDate) {
    return sync.NeedsHand() ? TObjectStatus::Differs : TObjectStatus::Exported;
  }
  return sync.Step == TSyncStep::Differs ? TObjectStatus::Differs : TObjectStatus::Skipped;
}

bool TExportThread::EndSync(TRunEnd end) {
  // A create counts once its object got its id.
  for (size_t place = 0; place < FSyncPlan->Objects.size(); ++place) {
    const TObjectOutcome& outcome = FTally.Outcomes()[place];
    if (FSyncPlan->Objects[place].Step == TSyncStep::Create && outcome.NewId != 0 &&
        outcome.Status == TObjectStatus::Exported) {
      FSyncDone[place].Created = true;
    }
  }
  std::vector<int32_t> teams_made;
  for (const int32_t team : FSyncPlan->NewTeams) {
    for (const TPgrData& known : FSource->Teams()) {
      if (known.Id == team && known.GuardId > 0) teams_made.push_back(team);
    }
  }
  for (const std::string& line : SyncLines(*FSyncPlan, &FSyncDone, teams_made)) ReportLine(line);
  if (end != TRunEnd::Completed || FTally.Taken() != FTally.Total()) return false;
  return std::all_of(FTally.Outcomes().begin(), FTally.Outcomes().end(),
                     [](const TObjectOutcome& outcome) {
                       return outcome.Status == TObjectStatus::Exported ||
                              outcome.Status == TObjectStatus::Differs;
                     });
}
