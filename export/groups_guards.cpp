// EnsureObjectsGroup and CreateGuards: the objects group and the guards.
#include "export/groups_guards.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <exception>
#include <memory>

#include "export/api_client.h"
#include "export/extract_number.h"
#include "export/migration_store.h"
#include "export/object_send.h"
#include "export/report_labels.h"
#include "http/exceptions.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"
#include "source/json_escape.h"

namespace {

const std::string& SearchDocument() {
  static const std::string kSearch = "{\"q\": \"" + ObjectsGroupName() + "\"}";
  return kSearch;
}

// The answer of `call`; an error status is an answer too, which `refused`
// records in `store` before it goes on, as is a request that never left.
template <class TCall, class TRefused>
std::string AnsweredOrRefused(const TCall& call, const TRefused& refused, TMigrationStore* store) {
  try {
    return call();
  } catch (const EIdException& error) {
    if (store && RequestDidNothing(error)) {
      refused();
    }
    throw;
  }
}

}  // namespace

int32_t EnsureObjectsGroup(TApiClient& api, TMigrationStore* store) {
  static const std::string kCreate =
      "{\"name\":\"" + ObjectsGroupName() + "\", \"groupType\":1, \"parentId\": null}";
  static const std::string kExists =
      platform::Utf8ToCp1251("ОШИБКА: УЖЕ ЕСТЬ ГРУППА ") + ObjectsGroupName();
  static const std::string kNotCreated =
      platform::Utf8ToCp1251("ОШИБКА: НЕ УДАЛОСЬ СОЗДАТЬ ГРУППУ ") + ObjectsGroupName();

  std::string response = api.CallApi("restapi/objs-groups/search/", SearchDocument());
  if (response.find(ObjectsGroupName()) != std::string::npos) {
    api.Report(kExists);
    return 0;
  }
  if (store) store->ObjectsGroupSending();
  response = AnsweredOrRefused([&] { return api.CallApi("restapi/objs-groups/create/", kCreate); },
                               [&] { store->ObjectsGroupAnswered(0); }, store);
  const bool created = response.find(ObjectsGroupName()) != std::string::npos;
  const int32_t id = created ? ExtractNumber("id", response, 0) : 0;
  if (store) store->ObjectsGroupAnswered(id);
  if (!created) {
    api.Report(kNotCreated);
    return 0;
  }
  return id;
}

bool FindObjectsGroup(TApiClient& api) {
  static const std::string kMissing =
      platform::Utf8ToCp1251("ОШИБКА: НА ПЛАТФОРМЕ НЕТ ГРУППЫ ") + ObjectsGroupName();
  if (api.CallApi("restapi/objs-groups/search/", SearchDocument()).find(ObjectsGroupName()) !=
      std::string::npos) {
    return true;
  }
  api.Report(kMissing);
  return false;
}

std::string GuardLogin(const TPgrData& team) { return "gbr" + platform::IntToStr(team.Id); }

std::string GuardJson(const TPgrData& team, int32_t guard_group_id, const std::string& password) {
  return "{\"name\":\"" + team.Name + "\", \"person\":\"" + team.Person + "\", \"phone\":\"" +
         team.Phone + "\", \"login\":\"" + GuardLogin(team) + "\", \"password\":\"" +
         JsonEscape(password) +
         "\", \"comment\":\"\", \"guardGroupsId\": " + platform::IntToStr(guard_group_id) + "}";
}

namespace {

// One guard create on its way: what its job left for the run's thread.
struct TGuardCreate {
  TPgrData* Team = nullptr;
  bool Skipped = false;  // a guard before it failed: it did not go out
};

}  // namespace

bool CreateGuards(TApiClient& api, TPgrList& teams, int32_t guard_group_id,
                  TGuardPasswords* passwords, TMigrationStore* store, TObjectSender* sender) {
  static const std::string kGroupDoc =
      "{\"name\":\"" + platform::Utf8ToCp1251("ГБР") + "\", \"parentId\": null}";
  static const std::string kGroupFailed =
      platform::Utf8ToCp1251("ОШИБКА СОЗДАНИЯ ГРУППЫ ГБР: ") + ObjectsGroupName();
  static const std::string kGuardFailed = platform::Utf8ToCp1251("ОШИБКА СОЗДАНИЯ ГБР: ");
  static const std::string kPasswordNotKept =
      platform::Utf8ToCp1251("ПАРОЛЬ ГБР НЕ ЗАПИСАН, ГБР НЕ СОЗДАН: ");

  if (std::none_of(teams.begin(), teams.end(),
                   [](const TPgrData& team) { return team.GuardId == 0; })) {
    return true;
  }
  if (guard_group_id == 0) {
    if (store) store->GuardGroupSending();
    const std::string response = AnsweredOrRefused(
        [&] { return api.CallApi("restapi/guards/create-guard-group/", kGroupDoc); },
        [&] { store->GuardGroupAnswered(0); }, store);
    guard_group_id = ExtractNumber("id", response, 0);
    if (store) store->GuardGroupAnswered(guard_group_id);
    if (guard_group_id == 0) {
      api.Report(kGroupFailed);
      return false;
    }
  }

  TInlineSender inline_sender(api);
  TObjectSender& guards = sender ? *sender : inline_sender;
  const bool upload_accept = api.Session().UploadAccept();
  // Set by the first guard that fails, on whichever thread it ran.
  auto failed = std::make_shared<std::atomic<bool>>(false);
  // Shared with its job: a job outlives this call only when an error
  // escapes it unforeseen, and then touches nothing of the call's own.
  std::deque<std::shared_ptr<TGuardCreate>> on_way;
  bool created = true;            // every guard taken so far got its id
  std::exception_ptr error;       // the first request that failed
  std::string password_not_kept;  // the line of a password that could not be kept
  auto take = [&] {
    TObjectSender::TFinished finished = guards.TakeNext();
    const TGuardCreate create = *on_way.front();
    on_way.pop_front();
    for (const std::string& line : finished.Lines) api.Report(line);
    if (create.Skipped) return;
    if (!finished.Begun) {  // the senders stopped beginning jobs: the guard is not made
      created = false;
      return;
    }
    if (finished.Error) {
      if (!error) error = finished.Error;
    } else if (create.Team->GuardId == 0) {
      api.Report(kGuardFailed + create.Team->Name);
      created = false;
    }
  };
  auto team = teams.begin();
  for (;;) {
    for (; team != teams.end() && guards.HasRoom() && !*failed && password_not_kept.empty();
         ++team) {
      if (team->GuardId != 0) continue;
      std::string password = kFixedGuardPassword;
      if (passwords) {
        try {
          password = passwords->PasswordFor(GuardLogin(*team));
        } catch (const EGuardPasswordsError& refused) {
          password_not_kept =
              kPasswordNotKept + team->Name + " (" + platform::Utf8ToCp1251(refused.what()) + ")";
          break;
        }
      }
      auto create = on_way.emplace_back(std::make_shared<TGuardCreate>());
      create->Team = &*team;
      guards.Start([create, team = &*team, document = GuardJson(*team, guard_group_id, password),
                    store, failed, upload_accept,
                    side_by_side = guards.SideBySide()](TApiClient& slot_api) {
        if (*failed) {
          create->Skipped = true;
          return;
        }
        try {
          // A slot's session carries the Accept the run's session has.
          if (side_by_side) slot_api.Session().SetUploadAccept(upload_accept);
          if (store) store->GuardSending(team->Id, document);
          team->GuardId = ExtractNumber(
              "id",
              AnsweredOrRefused(
                  [&] { return slot_api.CallApi("restapi/guards/create-guard/", document); },
                  [&] { store->GuardAnswered(team->Id, 0); }, store),
              0);
          if (store) store->GuardAnswered(team->Id, team->GuardId);
        } catch (...) {
          *failed = true;
          throw;
        }
        if (team->GuardId == 0) *failed = true;
      });
    }
    if (guards.Idle()) break;
    take();
  }
  if (error) std::rethrow_exception(error);
  if (!created) return false;
  if (!password_not_kept.empty()) {
    api.Report(password_not_kept);
    return false;
  }
  return true;
}
