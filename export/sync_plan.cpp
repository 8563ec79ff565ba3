// PlanSync and the comparisons it is made of.
#include "export/sync_plan.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "export/resume_plan.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"
#include "source/object_filter.h"

namespace {

// Linear search, so each call costs the list's length; an empty list holds no id.
bool Holds(const std::vector<int32_t>& ids, int32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The step a resume would take for the object: Create, Hold, or Finish
// (on the platform with the id the state holds). An object the platform
// holds is compared whatever changed since, its external number too: it
// is never created a second time.
TPlannedStep StepOf(const TSyncObjectNow& now, const TMigrationRecord& state,
                    bool resend_uncertain) {
  const auto it = state.Objects.find(now.Id);
  // Only an answered create that recorded a non-zero platform id goes straight to Finish; any
  // other state entry, or none, is judged by PlanObject.
  if (it != state.Objects.end() && it->second.Create == TStepState::Answered &&
      it->second.PlatformId != 0) {
    return TPlannedStep::Finish;
  }
  // PlanObject gets a record with just the id and external number filled; the outcome it writes is
  // discarded and only the step it returns is used.
  TObjectData key;
  key.Id = now.Id;
  key.ExtId = now.ExtId;
  TObjectOutcome unused;
  return PlanObject(key, &state, resend_uncertain, unused);
}

void Compare(const TSyncObjectNow& now, const TStoredObject& stored, const TMigrationRecord& state,
             TSyncObject& object) {
  object.PlatformId = stored.PlatformId;
  // A differing create document stops the comparison: the card, team and map fields keep their
  // defaults, so a Differs object never also asks for an update.
  if (now.CreateDocument != stored.CreateDocument) {
    object.Step = TSyncStep::Differs;
    object.CreateDifferences = DocumentDifferences(stored.CreateDocument, now.CreateDocument);
    return;
  }
  // The card goes again when its earlier save got no answer or its document changed; for example,
  // a card step still Sent with an equal document gives CardAgain true.
  object.CardAgain = stored.Card != TStepState::Answered || now.CardDocument != stored.CardDocument;
  const std::vector<int32_t> linked = LinkedTeams(stored, state);
  // Teams are added once each, in source order: now.Teams {3, 5, 3} with linked {5} gives AddTeams
  // {3}.
  for (const int32_t team : now.Teams) {
    if (!Holds(linked, team) && !Holds(object.AddTeams, team)) object.AddTeams.push_back(team);
  }
  for (const int32_t team : linked) {
    if (!Holds(now.Teams, team)) object.GoneTeams.push_back(team);
  }
  // With no digest there is no upload to make, so MapNew and MapAgain stay false whatever the
  // state recorded.
  if (!now.MapDigest.empty()) {
    // An upload that went out without an answer may have made its picture.
    object.MapNew = stored.Upload == TStepState::NotSent;
    object.MapAgain = object.MapNew || stored.UploadDigest != now.MapDigest;
  }
  // GoneTeams do not make an Update: an object whose only change is a dropped link is UpToDate,
  // yet NeedsHand is true for it.
  object.Step = object.CardAgain || !object.AddTeams.empty() || object.MapAgain
                    ? TSyncStep::Update
                    : TSyncStep::UpToDate;
}

}  // namespace

TSyncPlan PlanSync(const std::vector<TSyncObjectNow>& objects,
                   const std::vector<TSyncTeamNow>& teams, const TMigrationRecord& state,
                   std::string_view object_list, bool resend_uncertain) {
  TSyncPlan plan;
  std::vector<int32_t> selected;
  for (const TSyncObjectNow& now : objects) {
    selected.push_back(now.Id);
    TSyncObject& object = plan.Objects.emplace_back();
    object.Id = now.Id;
    object.ExtId = now.ExtId;
    switch (StepOf(now, state, resend_uncertain)) {
      case TPlannedStep::Create:
        object.Step = TSyncStep::Create;
        break;
      case TPlannedStep::Hold:
        object.Step = TSyncStep::Hold;
        break;
      case TPlannedStep::Finish:
        Compare(now, state.Objects.at(now.Id), state, object);
        break;
    }
  }
  // Sorted so that binary_search below can test selection; duplicate ids do no harm.
  std::sort(selected.begin(), selected.end());
  for (const auto& [id, stored] : state.Objects) {
    // Only state objects whose create was answered or sent are reported; entries in any other
    // create state are skipped.
    if (stored.Create != TStepState::Answered && stored.Create != TStepState::Sent) continue;
    // An id selected now already has its entry in plan.Objects.
    if (std::binary_search(selected.begin(), selected.end(), id)) continue;
    (ListSelects(object_list, id) ? plan.Gone : plan.OutsideList).push_back(stored);
  }
  for (const TSyncTeamNow& team : teams) {
    const auto it = state.Guards.find(team.Id);
    // No guard entry, or one whose step was not answered, makes the team new; an answered entry is
    // reported only when its document changed.
    if (it == state.Guards.end() || it->second.State != TStepState::Answered) {
      plan.NewTeams.push_back(team.Id);
    } else if (it->second.Document != team.Document) {
      plan.ChangedTeams.push_back(
          {team.Id, team.Name, DocumentDifferences(it->second.Document, team.Document)});
    }
  }
  return plan;
}

std::vector<int32_t> LinkedTeams(const TStoredObject& stored, const TMigrationRecord& state) {
  std::vector<int32_t> guard_ids;
  // The recorded linked guards win; the add-guards document is read only when there are none and
  // its step was answered.
  if (!stored.LinkedGuards.empty()) {
    guard_ids = GuardIdsOf(stored.LinkedGuards);
  } else if (stored.Guards == TStepState::Answered) {
    guard_ids = GuardIdsOf(stored.GuardsDocument);
  }
  std::vector<int32_t> teams;
  // Each guard id maps to the first answered guard entry with that GuardId; a guard id that no
  // entry matches is dropped, so the result can be shorter than guard_ids.
  for (const int32_t guard_id : guard_ids) {
    for (const auto& [team_id, guard] : state.Guards) {
      if (guard.State == TStepState::Answered && guard.GuardId == guard_id) {
        teams.push_back(team_id);
        break;
      }
    }
  }
  return teams;
}

std::vector<int32_t> GuardIdsOf(std::string_view text) {
  // Takes the text between '[' and the next ']'; with no ']' the length passed to substr is huge
  // and substr keeps the rest. Example: {"ids":[4, 7]} gives "4, 7", then {4, 7}.
  if (const size_t open = text.find('['); open != std::string_view::npos) {
    text = text.substr(open + 1, text.find(']', open) - open - 1);
  }
  std::vector<int32_t> ids;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    int32_t id = 0;
    // Pieces that TryTextToInt refuses are skipped, so "4,,x,7" yields {4, 7}.
    if (platform::TryTextToInt(platform::Trim(text.substr(0, comma)), id)) ids.push_back(id);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return ids;
}

std::vector<std::string> DocumentDifferences(const std::string& sent, const std::string& now) {
  // Parse errors do not throw (allow_exceptions is false); they give a discarded value, which is
  // not an object and so yields {"document"}.
  const nlohmann::ordered_json before =
      nlohmann::ordered_json::parse(platform::Cp1251ToUtf8(sent), nullptr, false);
  const nlohmann::ordered_json after =
      nlohmann::ordered_json::parse(platform::Cp1251ToUtf8(now), nullptr, false);
  if (!before.is_object() || !after.is_object()) return {"document"};
  std::vector<std::string> differences;
  for (const auto& [key, value] : after.items()) {
    // contains is tested first because the const operator[] must not be used with an absent key.
    if (!before.contains(key) || before[key] != value) differences.push_back(key);
  }
  // Example: before {"name","imei"} and after {"imei","phone"}, with imei changed, give
  // {"imei","phone","name"}.
  for (const auto& [key, value] : before.items()) {
    if (!after.contains(key)) differences.push_back(key);
  }
  return differences;
}
