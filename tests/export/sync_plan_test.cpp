// What a sync plans for each kind of change between the source now and the
// migration's state, and the lines that tell it: in-memory records only.
#include "export/sync_plan.h"

#include <gtest/gtest.h>

#include "export/sync_report.h"
#include "platform/text_codec.h"

namespace {

// The create document recorded as sent; Unchanged() reuses it, so any edit a case makes to
// now.CreateDocument turns the object into a difference.
const std::string kCreate =
    R"({"name":"Shop", "extId": 2, "objPrefix": 0, "password": "", "objsGroupsIds": [100], "objType": 1})";
// The card document recorded as saved; a case that appends even a space to the current copy counts
// as a changed card.
const std::string kCard = R"({"id":1001, "objType": 1, "City": "Tver", "IS_ACTIVE": 1})";

// A migration whose object 2 went over whole: created as platform id 1001,
// card saved, linked to team 1's guard account (300), route map "aa" sent.
// Teams 1 and 2 have guard accounts 300 and 301.
TMigrationRecord State() {
  // Every step of object 2 is Answered and matches Unchanged(), so planning the two as they are
  // gives UpToDate; each case below undoes one of these facts.
  TMigrationRecord state;
  state.ObjectsGroupId = 100;
  state.GuardGroupId = 200;
  state.Guards[1] = {1, "team one", TStepState::Answered, 300};
  state.Guards[2] = {2, "team two", TStepState::Answered, 301};
  TStoredObject& stored = state.Objects[2];
  stored.Id = 2;
  stored.ExtId = 2;
  stored.CreateDocument = kCreate;
  stored.Create = TStepState::Answered;
  stored.PlatformId = 1001;
  stored.CreateResponse = R"({"id": 1001, "extId": 2})";
  stored.CardDocument = kCard;
  stored.Card = TStepState::Answered;
  // Guard 300 is team 1's account, which matches the single team in Unchanged().Teams, so no link
  // is added or gone.
  stored.GuardsDocument = R"({"objectId": 1001, "guardIds": [300]})";
  stored.Guards = TStepState::Answered;
  stored.MapFile = "maps\\\\2.png";
  // Equal to Unchanged().MapDigest, so the route map counts as already sent.
  stored.UploadDigest = "aa";
  stored.Upload = TStepState::Answered;
  return state;
}

// Object 2 as the state shows it sent.
TSyncObjectNow Unchanged() {
  TSyncObjectNow now;
  now.Id = 2;
  now.ExtId = 2;
  now.CreateDocument = kCreate;
  now.CardDocument = kCard;
  now.Teams = {1};
  now.MapDigest = "aa";
  return now;
}

TEST(PlanSync, TakesEachKindOfChangeToItsStep) {
  struct TCase {
    const char* name;
    void (*change)(TSyncObjectNow& now, TMigrationRecord& state);
    TSyncStep step;
    bool card_again;
    std::vector<int32_t> add_teams;
    std::vector<int32_t> gone_teams;
    bool map_again;
    std::vector<std::string> differences;
  };
  // Removed team links, a gone map file and an unanswered upload leave the step at UpToDate; only
  // adds, card changes and new or rewritten maps make it Update, and a differing create document
  // makes it Differs whatever else changed.
  const TCase cases[] = {
      {"unchanged",
       [](TSyncObjectNow&, TMigrationRecord&) {},
       TSyncStep::UpToDate,
       false,
       {},
       {},
       false,
       {}},
      {"address changed",
       [](TSyncObjectNow& now, TMigrationRecord&) { now.CardDocument += " "; },
       TSyncStep::Update,
       true,
       {},
       {},
       false,
       {}},
      {"card save broken off",
       [](TSyncObjectNow&, TMigrationRecord& state) { state.Objects[2].Card = TStepState::Sent; },
       TSyncStep::Update,
       true,
       {},
       {},
       false,
       {}},
      {"team link added",
       [](TSyncObjectNow& now, TMigrationRecord&) {
         // Order and repeats do not matter: team 1 is linked already, so the add holds team 2
         // once.
         now.Teams = {2, 1, 2};
       },
       TSyncStep::Update,
       false,
       {2},
       {},
       false,
       {}},
      // Links a sync added count as well as those of the first document.
      {"links added by a sync",
       [](TSyncObjectNow& now, TMigrationRecord& state) {
         now.Teams = {1, 2};
         // The stored document alone now shows only guard 301, yet the step stays UpToDate, so the
         // accounts in LinkedGuards count as linked too.
         state.Objects[2].GuardsDocument = R"({"objectId": 1001, "guardIds": [301]})";
         state.Objects[2].LinkedGuards = "300, 301";
       },
       TSyncStep::UpToDate,
       false,
       {},
       {},
       false,
       {}},
      // An add that got no answer is sent again.
      {"links unanswered",
       [](TSyncObjectNow&, TMigrationRecord& state) { state.Objects[2].Guards = TStepState::Sent; },
       TSyncStep::Update,
       false,
       {1},
       {},
       false,
       {}},
      {"team link removed",
       [](TSyncObjectNow& now, TMigrationRecord&) { now.Teams = {}; },
       TSyncStep::UpToDate,
       false,
       {},
       {1},
       false,
       {}},
      {"route map rewritten",
       [](TSyncObjectNow& now, TMigrationRecord&) { now.MapDigest = "bb"; },
       TSyncStep::Update,
       false,
       {},
       {},
       true,
       {}},
      {"route map new",
       [](TSyncObjectNow&, TMigrationRecord& state) {
         // With the digest unchanged, an upload never sent still plans MapAgain, since nothing
         // shows the picture reached the platform.
         state.Objects[2].Upload = TStepState::NotSent;
       },
       TSyncStep::Update,
       false,
       {},
       {},
       true,
       {}},
      // An upload without an answer may have made its picture.
      {"route map unanswered",
       [](TSyncObjectNow&, TMigrationRecord& state) { state.Objects[2].Upload = TStepState::Sent; },
       TSyncStep::UpToDate,
       false,
       {},
       {},
       false,
       {}},
      {"route map file gone",
       [](TSyncObjectNow& now, TMigrationRecord&) { now.MapDigest = ""; },
       TSyncStep::UpToDate,
       false,
       {},
       {},
       false,
       {}},
      // Nothing is sent for an object whose create document differs, whatever else changed.
      {"owner renamed and moved",
       [](TSyncObjectNow& now, TMigrationRecord&) {
         // The name changes and imei appears; the differences name both keys, and the card edit on
         // the next line is not planned because a Differs object gets nothing sent.
         now.CreateDocument =
             R"({"name":"Shop 2", "imei": "123456789012345", "extId": 2, "objPrefix": 0, "password": "", "objsGroupsIds": [100], "objType": 1})";
         now.CardDocument += " ";
       },
       TSyncStep::Differs,
       false,
       {},
       {},
       false,
       {"name", "imei"}},
      // On the platform already: its external number changed in the source
      // is a difference to settle by hand, never a second object.
      {"external number changed",
       [](TSyncObjectNow& now, TMigrationRecord&) {
         // Both the extId field and the create document change; the planner reports the extId key
         // as a difference instead of planning a create for the new number.
         now.ExtId = 3;
         now.CreateDocument =
             R"({"name":"Shop", "extId": 3, "objPrefix": 0, "password": "", "objsGroupsIds": [100], "objType": 1})";
       },
       TSyncStep::Differs,
       false,
       {},
       {},
       false,
       {"extId"}},
      {"create unanswered",
       [](TSyncObjectNow&, TMigrationRecord& state) { state.Objects[2].Create = TStepState::Sent; },
       TSyncStep::Hold,
       false,
       {},
       {},
       false,
       {}},
      {"create refused",
       [](TSyncObjectNow&, TMigrationRecord& state) {
         // A refused create plans Create again, unlike the unanswered one above, which holds
         // unless the last PlanSync argument is true, as checked after the loop.
         state.Objects[2].Create = TStepState::Refused;
       },
       TSyncStep::Create,
       false,
       {},
       {},
       false,
       {}},
      {"new in the source",
       [](TSyncObjectNow& now, TMigrationRecord&) { now.Id = 1; },
       TSyncStep::Create,
       false,
       {},
       {},
       false,
       {}},
  };
  // Each case starts from fresh copies of State() and Unchanged(), so no change leaks into the
  // next case.
  for (const TCase& c : cases) {
    TMigrationRecord state = State();
    TSyncObjectNow now = Unchanged();
    c.change(now, state);
    // No current teams are passed, so these cases exercise only the object plan; team planning is
    // checked in the test below.
    const TSyncPlan plan = PlanSync({now}, {}, state, "", false);
    ASSERT_EQ(plan.Objects.size(), 1u) << c.name;
    const TSyncObject& object = plan.Objects[0];
    EXPECT_EQ(object.Step, c.step) << c.name;
    EXPECT_EQ(object.CardAgain, c.card_again) << c.name;
    EXPECT_EQ(object.AddTeams, c.add_teams) << c.name;
    EXPECT_EQ(object.GoneTeams, c.gone_teams) << c.name;
    EXPECT_EQ(object.MapAgain, c.map_again) << c.name;
    EXPECT_EQ(object.CreateDifferences, c.differences) << c.name;
    // PlatformId is checked only where the object already stands on the platform; Create, Hold and
    // Differs cases are not checked for it.
    if (c.step == TSyncStep::Update || c.step == TSyncStep::UpToDate) {
      EXPECT_EQ(object.PlatformId, 1001) << c.name;
    }
  }
  // Asked to, an unanswered create is sent again.
  TMigrationRecord state = State();
  state.Objects[2].Create = TStepState::Sent;
  // The last argument turns the Hold of an unanswered create into Create.
  EXPECT_EQ(PlanSync({Unchanged()}, {}, state, "", true).Objects[0].Step, TSyncStep::Create);
}

TEST(PlanSync, TellsGoneObjectsFromThoseOutsideTheListAndNamesChangedTeams) {
  TMigrationRecord state = State();
  // Object 7 is a copy of object 2 with every step answered, but it is missing from the current
  // objects, so it is the one reported gone.
  state.Objects[7] = state.Objects[2];
  state.Objects[7].Id = 7;
  state.Objects[9].Id = 9;  // never sent: nothing to say of it
  // Team 4 has no guard account in the state and comes back in NewTeams; team 2's current document
  // differs from the stored one only in its name, so that key alone is listed.
  const std::vector<TSyncTeamNow> teams = {
      {1, "team one", "team one"},
      {2, "team 2", R"({"name":"team 2", "phone":""})"},
      {4, "team four", "team four"},
  };
  state.Guards[2].Document = R"({"name":"team two", "phone":""})";

  TSyncPlan plan = PlanSync({Unchanged()}, teams, state, "", false);
  ASSERT_EQ(plan.Gone.size(), 1u);
  EXPECT_EQ(plan.Gone[0].Id, 7);
  EXPECT_TRUE(plan.OutsideList.empty());
  EXPECT_EQ(plan.NewTeams, std::vector<int32_t>{4});
  ASSERT_EQ(plan.ChangedTeams.size(), 1u);
  EXPECT_EQ(plan.ChangedTeams[0].Id, 2);
  EXPECT_EQ(plan.ChangedTeams[0].Differences, std::vector<std::string>{"name"});

  // A list that does not select object 7 leaves it alone.
  plan = PlanSync({Unchanged()}, teams, state, "1-5, 8", false);
  EXPECT_TRUE(plan.Gone.empty());
  ASSERT_EQ(plan.OutsideList.size(), 1u);
  EXPECT_EQ(plan.OutsideList[0].Id, 7);
}

TEST(SyncLines, CountThenListWhatWasBroughtOverAndWhatNeedsAHand) {
  TMigrationRecord state = State();
  state.Objects[7] = state.Objects[2];
  state.Objects[7].Id = 7;
  state.Objects[7].ExtId = 7;
  TSyncObjectNow created = Unchanged();
  created.Id = 1;
  created.ExtId = 1;
  TSyncObjectNow changed = Unchanged();
  changed.CardDocument += " ";
  changed.Teams = {2};
  changed.MapDigest = "bb";
  // Object 1 has no stored record and plans a create; object 2 gets a card change, team 2 in place
  // of team 1 and a new map digest; object 7 lies outside the list 1-5.
  const TSyncPlan plan = PlanSync({created, changed}, {}, state, "1-5", false);

  // Each group is a count line followed by a list line; the objects appear as the pairs 1/1, 2/2
  // and 7/7, and the teams as gbr with the team id, so team 1's gone link is listed as needing a
  // hand.
  const std::vector<std::string> planned = {
      std::string(49, '#'),
      "ПЛАН ОБНОВЛЕНИЯ ПЛАТФОРМЫ (НИЧЕГО НЕ ОТПРАВЛЕНО)",
      std::string(49, '#'),
      "Количество новых объектов: 1",
      "Список новых объектов: 1/1",
      "Количество измененных карточек: 1",
      "Список объектов с измененной карточкой: 2/2",
      "Количество объектов с новыми связями с ГБР: 1",
      "Список объектов с новыми связями с ГБР: 2/2 (gbr2)",
      "Количество новых и измененных карт проезда: 1",
      "Список объектов с новой или измененной картой проезда: 2/2",
      "Количество новых ГБР: 1",
      "Список новых ГБР: gbr4",
      std::string(49, '#'),
      "Количество объектов, требующих правки на платформе: 1",
      "Список объектов, требующих правки на платформе: 2/2 (связь с gbr1)",
      "Количество объектов, удаленных из источника: 0",
      "Список объектов, удаленных из источника: ",
      "Количество ГБР, отличающихся от отправленных: 0",
      "Список ГБР, отличающихся от отправленных: ",
      "Количество объектов вне списка объектов (не затронуты): 1",
      "Список объектов вне списка объектов: 7/7",
      std::string(49, '#'),
  };
  std::vector<std::string> lines;
  // A null done list gives the plan's heading and counts; the third argument supplies the new
  // teams listed as gbr4.
  for (const std::string& line : SyncLines(plan, nullptr, {4})) {
    lines.push_back(platform::Cp1251ToUtf8(line));
  }
  EXPECT_EQ(lines, planned);

  // At the end only what went through counts: the card, not the links or the map.
  std::vector<TSyncDone> done(2);
  done[1].CardSaved = true;
  lines.clear();
  for (const std::string& line : SyncLines(plan, &done, {})) {
    lines.push_back(platform::Cp1251ToUtf8(line));
  }
  ASSERT_EQ(lines.size(), planned.size());
  EXPECT_EQ(lines[1], "ОБНОВЛЕНИЕ ПЛАТФОРМЫ ЗАВЕРШЕНО");
  EXPECT_EQ(lines[3], "Количество новых объектов: 0");
  EXPECT_EQ(lines[6], "Список объектов с измененной карточкой: 2/2");
  EXPECT_EQ(lines[7], "Количество объектов с новыми связями с ГБР: 0");
  EXPECT_EQ(lines[9], "Количество новых и измененных карт проезда: 0");
  // The list of objects needing a hand on the platform is identical before and after the run,
  // since it comes from the plan and not from what went through.
  EXPECT_EQ(lines[15], planned[15]);
}

}  // namespace
