// SyncLines: a sync's counts and lists.
#include "export/sync_report.h"

#include <map>

#include "export/object_outcome.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"
#include "platform/text_list.h"

namespace {

// The platform's login of a team's guard account: how the lists name teams.
std::string TeamName(int32_t team_id) { return "gbr" + platform::IntToStr(team_id); }

// Empty input gives an empty string; the separator is AppendToList's.
std::string TeamNames(const std::vector<int32_t>& teams) {
  std::string names;
  for (const int32_t team : teams) platform::AppendToList(names, TeamName(team));
  return names;
}

// A document member's name as the lists say it.
std::string MemberLabel(const std::string& member) {
  // Keys are member names of the JSON documents, "document" being DocumentDifferences' answer for
  // an unparsable one; the values are UTF-8 and are converted on each lookup.
  static const std::map<std::string, std::string> kLabels = {
      {"name", "название"},
      {"imei", "IMEI"},
      {"extId", "внешний номер"},
      {"objPrefix", "префикс"},
      {"password", "пароль"},
      {"objsGroupsIds", "группа объектов"},
      {"objType", "тип объекта"},
      {"person", "состав"},
      {"phone", "телефон"},
      {"login", "логин"},
      {"guardGroupsId", "группа ГБР"},
      {"document", "документ"},
  };
  // A member without a label is shown by its raw name, unconverted.
  const auto it = kLabels.find(member);
  return it == kLabels.end() ? member : platform::Utf8ToCp1251(it->second);
}

std::string Labels(const std::vector<std::string>& members) {
  std::string labels;
  for (const std::string& member : members) platform::AppendToList(labels, MemberLabel(member));
  return labels;
}

std::string Tag(const TSyncObject& object) { return ObjectTag(object.Id, object.ExtId); }

// Count and List are UTF-8 literals, converted when the lines are made; Items are already in the
// report's encoding.
struct TKind {
  const char* Count;
  const char* List;
  std::vector<std::string> Items;
};

}  // namespace

std::vector<std::string> SyncLines(const TSyncPlan& plan, const std::vector<TSyncDone>* done,
                                   const std::vector<int32_t>& teams_made) {
  static const std::string kRule(49, '#');
  // Converted once, when the static is initialised on the first call.
  static const std::string kLink = platform::Utf8ToCp1251("связь с ");

  TKind created{"Количество новых объектов: ", "Список новых объектов: ", {}};
  TKind cards{"Количество измененных карточек: ", "Список объектов с измененной карточкой: ", {}};
  TKind links{"Количество объектов с новыми связями с ГБР: ",
              "Список объектов с новыми связями с ГБР: ",
              {}};
  TKind maps{"Количество новых и измененных карт проезда: ",
             "Список объектов с новой или измененной картой проезда: ",
             {}};
  TKind teams{"Количество новых ГБР: ", "Список новых ГБР: ", {}};
  TKind hand{"Количество объектов, требующих правки на платформе: ",
             "Список объектов, требующих правки на платформе: ",
             {}};
  TKind gone{"Количество объектов, удаленных из источника: ",
             "Список объектов, удаленных из источника: ",
             {}};
  TKind changed_teams{"Количество ГБР, отличающихся от отправленных: ",
                      "Список ГБР, отличающихся от отправленных: ",
                      {}};
  TKind outside{"Количество объектов вне списка объектов (не затронуты): ",
                "Список объектов вне списка объектов: ",
                {}};

  for (size_t i = 0; i < plan.Objects.size(); ++i) {
    const TSyncObject& object = plan.Objects[i];
    // Without done, the plan stands for what would go: a Create step counts as created, CardAgain
    // as a saved card, any AddTeams as links added and MapAgain as a map sent; Hold counts as
    // nothing.
    const TSyncDone went = done ? (*done)[i]
                                : TSyncDone{object.Step == TSyncStep::Create, object.CardAgain,
                                            !object.AddTeams.empty(), object.MapAgain};
    if (went.Created) created.Items.push_back(Tag(object));
    // Only Update objects can fill the card, link and map lists; Create shows up only as created,
    // Differs only in the hand list, and Hold and UpToDate in no list.
    if (object.Step != TSyncStep::Update) {
      if (object.Step == TSyncStep::Differs) {
        hand.Items.push_back(Tag(object) + " (" + Labels(object.CreateDifferences) + ")");
      }
      continue;
    }
    if (went.CardSaved) cards.Items.push_back(Tag(object));
    if (went.LinksAdded)
      links.Items.push_back(Tag(object) + " (" + TeamNames(object.AddTeams) + ")");
    if (went.MapSent) maps.Items.push_back(Tag(object));
  }
  // This second pass puts create differences first in the hand list and dropped links after them.
  // Differs objects are skipped; Compare returns before filling their GoneTeams anyway.
  for (const TSyncObject& object : plan.Objects) {
    if (object.Step == TSyncStep::Differs || object.GoneTeams.empty()) continue;
    std::string what;
    for (const int32_t team : object.GoneTeams)
      platform::AppendToList(what, kLink + TeamName(team));
    hand.Items.push_back(Tag(object) + " (" + what + ")");
  }
  // New teams come from teams_made, not from plan.NewTeams, so the caller decides what counts as
  // made.
  for (const int32_t team : teams_made) teams.Items.push_back(TeamName(team));
  for (const TStoredObject& object : plan.Gone) {
    gone.Items.push_back(ObjectTag(object.Id, object.ExtId));
  }
  for (const TSyncTeamChange& team : plan.ChangedTeams) {
    changed_teams.Items.push_back(TeamName(team.Id) + " (" + Labels(team.Differences) + ")");
  }
  for (const TStoredObject& object : plan.OutsideList) {
    outside.Items.push_back(ObjectTag(object.Id, object.ExtId));
  }

  // The title tells a finished sync from a plan by whether done was given.
  std::vector<std::string> lines = {
      kRule,
      platform::Utf8ToCp1251(done ? "ОБНОВЛЕНИЕ ПЛАТФОРМЫ ЗАВЕРШЕНО"
                                  : "ПЛАН ОБНОВЛЕНИЯ ПЛАТФОРМЫ (НИЧЕГО НЕ ОТПРАВЛЕНО)"),
      kRule,
  };
  // Each kind gives two lines, its count and then its joined list, even when the list is empty
  // (count 0).
  const auto add = [&](const TKind& kind) {
    lines.push_back(platform::Utf8ToCp1251(kind.Count) +
                    platform::IntToStr(static_cast<int64_t>(kind.Items.size())));
    lines.push_back(platform::Utf8ToCp1251(kind.List) + platform::JoinTexts(kind.Items));
  };
  // The section order is fixed: what is brought over, a rule, then what needs attention.
  for (const TKind* kind : {&created, &cards, &links, &maps, &teams}) add(*kind);
  lines.push_back(kRule);
  for (const TKind* kind : {&hand, &gone, &changed_teams}) add(*kind);
  // Only a list other than the migration's leaves objects outside.
  if (!outside.Items.empty()) add(outside);
  lines.push_back(kRule);
  return lines;
}
