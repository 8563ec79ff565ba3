// The two preparations on the target before any object is sent: a fresh
// objects group, and the guard group with one guard account per response
// team of the source. Run on the run's thread only (the guard creates may
// go out on the slots of the run's object senders); errors of the HTTP
// session pass through unchanged.
#pragma once

#include <cstdint>
#include <string>

#include "export/guard_passwords.h"
#include "export/object_senders.h"
#include "source/related_records.h"

class TApiClient;
class TMigrationStore;
class TGuardPasswords;

// The id of the newly created objects group, or 0 (reported) when the group
// exists already or was not confirmed. `store` (when given) hears of the
// create before it leaves and of its answer after.
int32_t EnsureObjectsGroup(TApiClient& api, TMigrationStore* store = nullptr);

// True when the target has the objects group (a resumed run goes on only
// then); reports when it has not.
bool FindObjectsGroup(TApiClient& api);

// Creates a guard for each team whose `GuardId` is 0, storing the new id in
// it, in the guard group `guard_group_id`, which is created first when it is
// 0. Nothing is sent when no team lacks its guard. False (reported) when the
// target gave no id for the group or for a guard, or when `passwords` (each
// guard's own password, on record before its create leaves; null: the fixed
// password) cannot take a new one. `store` (when given) hears of each
// create before it leaves and of its answer after.
// The guard creates go through `sender` (none: one after another on `api`);
// side by side, their lines reach `api`'s report in team order, as one after
// another. Once a guard fails, no later one begins; those already on their
// way finish, and their lines follow the failed one's: after its line
// when the platform gave no id, before the error raised when its request
// failed (the first such error, once every guard on its way is done).
bool CreateGuards(TApiClient& api, TPgrList& teams, int32_t guard_group_id = 0,
                  TGuardPasswords* passwords = nullptr, TMigrationStore* store = nullptr,
                  TObjectSender* sender = nullptr);

// The create-guard document of one team, with `password` (Windows-1251,
// escaped here for JSON).
std::string GuardJson(const TPgrData& team, int32_t guard_group_id,
                      const std::string& password = kFixedGuardPassword);
// "gbr" and the team's id.
std::string GuardLogin(const TPgrData& team);
