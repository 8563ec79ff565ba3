// What a resumed run does with each object, from what the logs show of it,
// and the match of the objects against the create documents sent earlier.
#include "export/resume_plan.h"

#include <gtest/gtest.h>

#include "export/documents.h"
#include "platform/text_codec.h"

namespace {

// Builds the smallest source object the planners need; id and extId are set apart so a check can
// change one without the other, as Object(8, 7) does below.
TObjectData Object(int32_t id, int32_t ext_id) {
  TObjectData object;
  object.Id = id;
  object.ExtId = ext_id;
  object.Name = "Shop";
  return object;
}

// Every record made here sits at source id 7 with its card step already Answered, so the cases
// differ only in the create step, its logged response and the platform id.
TStoredObject Stored(TStepState create, const std::string& response, int32_t platform_id) {
  TStoredObject stored;
  stored.Id = 7;
  stored.Create = create;
  stored.CreateResponse = response;
  stored.PlatformId = platform_id;
  stored.Card = TStepState::Answered;
  return stored;
}

// Only an Answered create whose logged response has an id and the object's own extId finishes; an
// unanswered one holds unless resend_uncertain is set, and a refusal, a foreign extId (8 against
// 7) or a missing id plans a fresh create.
TEST(PlanObject, FollowsTheCreateAnswerTheLogsShow) {
  const struct {
    const char* name;
    TStoredObject stored;
    bool resend_uncertain;
    TPlannedStep step;
  } cases[] = {
      {"no answer", Stored(TStepState::Sent, "", 0), false, TPlannedStep::Hold},
      {"no answer, resend asked", Stored(TStepState::Sent, "", 0), true, TPlannedStep::Create},
      {"error status", Stored(TStepState::Refused, "", 0), false, TPlannedStep::Create},
      {"another extId", Stored(TStepState::Answered, R"({"id": 9, "extId": 8})", 9), false,
       TPlannedStep::Create},
      {"no id", Stored(TStepState::Answered, R"({"extId": 7})", 0), false, TPlannedStep::Create},
      {"created", Stored(TStepState::Answered, R"({"id": 9, "extId": 7})", 9), false,
       TPlannedStep::Finish},
  };
  const TObjectData object = Object(7, 7);
  for (const auto& c : cases) {
    TMigrationRecord state;
    state.Objects[7] = c.stored;
    TObjectOutcome outcome;
    EXPECT_EQ(PlanObject(object, &state, c.resend_uncertain, outcome), c.step) << c.name;
    // NewId and CardSaved are expected only on Finish: NewId is the 9 from the response, and
    // CardSaved follows the card step that Stored marks Answered.
    EXPECT_EQ(outcome.NewId, c.step == TPlannedStep::Finish ? 9 : 0) << c.name;
    EXPECT_EQ(outcome.CardSaved, c.step == TPlannedStep::Finish) << c.name;
    // Another source id, or a first run, knows nothing of it.
    EXPECT_EQ(PlanObject(Object(8, 7), &state, false, outcome), TPlannedStep::Create);
    EXPECT_EQ(PlanObject(object, nullptr, false, outcome), TPlannedStep::Create);
  }
}

TEST(FirstMismatch, NamesTheFirstObjectWhoseCreateDocumentDiffers) {
  const TObjectList objects = {Object(1, 1), Object(2, 2), Object(10, 16)};
  TMigrationRecord state;
  state.ObjectsGroupId = 100;
  for (int32_t place : {0, 1, 2}) {
    TStoredObject& stored = state.Objects[objects[place].Id];
    stored.Id = objects[place].Id;
    stored.Place = place;
    stored.Create = TStepState::Answered;
    stored.CreateDocument = BuildObjectJson(objects[place], 100, 0);
  }
  EXPECT_EQ(FirstMismatch(objects, state, 0), "");
  EXPECT_EQ(platform::Cp1251ToUtf8(FirstMismatch(objects, state, 5)),
            "ОШИБКА: ОБЪЕКТ НЕ СОВПАДАЕТ С ОТПРАВЛЕННЫМ В ПРЕРВАННОМ ПЕРЕНОСЕ (ДРУГИЕ "
            "НАСТРОЙКИ?): (1/1) № 1");
  // One trailing space is enough to be reported, so the stored and rebuilt documents are compared
  // as they stand; object 1 still matches, so object 2 is the first named.
  state.Objects[2].CreateDocument += " ";
  EXPECT_NE(platform::Cp1251ToUtf8(FirstMismatch(objects, state, 0)).find("(2/2) № 2"),
            std::string::npos);
  state.Objects[2].CreateDocument = BuildObjectJson(objects[1], 100, 0);
  // Matched by source id, not place: the list may grow anywhere.
  const TObjectList grown = {Object(5, 5), Object(1, 1), Object(2, 2), Object(10, 16)};
  EXPECT_EQ(FirstMismatch(grown, state, 0), "");
  // An object sent earlier and no longer selected is named by its old place.
  TStoredObject& gone = state.Objects[40];
  gone.Id = 40;
  gone.Place = 3;
  gone.Create = TStepState::Sent;
  EXPECT_EQ(platform::Cp1251ToUtf8(FirstMismatch(objects, state, 0)),
            "ОШИБКА: В СПИСКЕ НЕТ ОБЪЕКТА, ОТПРАВЛЕННОГО В ПРЕРВАННОМ ПЕРЕНОСЕ: № 4");
}

}  // namespace
