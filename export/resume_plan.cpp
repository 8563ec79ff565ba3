// FirstMismatch and PlanObject.
#include "export/resume_plan.h"

#include <unordered_map>

#include "export/documents.h"
#include "export/extract_number.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"

// Checks objects in the state's iteration order and returns at the first problem, so at most one
// mismatch is reported.
std::string FirstMismatch(const TObjectList& objects, const TMigrationRecord& state,
                          int32_t obj_prefix) {
  static const std::string kDiffers = platform::Utf8ToCp1251(
      "ОШИБКА: ОБЪЕКТ НЕ СОВПАДАЕТ С ОТПРАВЛЕННЫМ В ПРЕРВАННОМ ПЕРЕНОСЕ (ДРУГИЕ НАСТРОЙКИ?): ");
  static const std::string kMissing = platform::Utf8ToCp1251(
      "ОШИБКА: В СПИСКЕ НЕТ ОБЪЕКТА, ОТПРАВЛЕННОГО В ПРЕРВАННОМ ПЕРЕНОСЕ: № ");
  // With duplicate ids, emplace keeps the first place.
  std::unordered_map<int32_t, size_t> place_of;
  for (size_t place = 0; place < objects.size(); ++place)
    place_of.emplace(objects[place].Id, place);
  for (const auto& [id, stored] : state.Objects) {
    if (stored.Create == TStepState::NotSent) continue;
    const auto it = place_of.find(id);
    if (it == place_of.end()) {
      // A missing object has no current place, so the place stored for it is reported, one-based.
      return kMissing + platform::IntToStr(static_cast<int64_t>(stored.Place) + 1);
    }
    const TObjectData& object = objects[it->second];
    // The document is rebuilt with the state's group id and the current prefix, so a changed
    // prefix or changed source data shows up as a difference.
    if (BuildObjectJson(object, state.ObjectsGroupId, obj_prefix) != stored.CreateDocument) {
      return kDiffers + "(" + ObjectTag(object.Id, object.ExtId) + ") \xB9 " +
             platform::IntToStr(static_cast<int64_t>(it->second) + 1);
    }
  }
  return {};
}

TPlannedStep PlanObject(const TObjectData& object, const TMigrationRecord* state,
                        bool resend_uncertain, TObjectOutcome& outcome) {
  if (!state) return TPlannedStep::Create;
  const auto it = state->Objects.find(object.Id);
  if (it == state->Objects.end()) return TPlannedStep::Create;
  const TStoredObject& stored = it->second;
  switch (stored.Create) {
    case TStepState::NotSent:
    case TStepState::Refused:
      return TPlannedStep::Create;
    case TStepState::Sent:
      return resend_uncertain ? TPlannedStep::Create : TPlannedStep::Hold;
    case TStepState::Answered:
      break;
  }
  // A create answer whose extId differs from the object's, or a zero platform id, is not taken as
  // this object's creation, so it is created again.
  if (ExtractNumber("extId", stored.CreateResponse, 0) != object.ExtId || stored.PlatformId == 0) {
    return TPlannedStep::Create;
  }
  outcome.NewId = stored.PlatformId;
  outcome.CardSaved = stored.Card == TStepState::Answered;
  outcome.GuardsLinked = stored.Guards == TStepState::Answered;
  // An upload that went out without an answer may have made its picture:
  // it is not sent again unless asked.
  const bool upload_unanswered = stored.Upload == TStepState::Sent;
  // For Upload: NotSent gives false; Sent with resend gives false, so it is uploaded again; Sent
  // without resend gives true and PictureUncertain; Answered or Refused gives true.
  outcome.PictureSent =
      stored.Upload != TStepState::NotSent && !(upload_unanswered && resend_uncertain);
  outcome.PictureUncertain = upload_unanswered && !resend_uncertain;
  return TPlannedStep::Finish;
}
