// What a sync must do to bring the platform up to date with the source: the
// source as it is now, told in the documents the run would send, compared
// with the migration's state (migration_store.h). Objects are matched by
// their source id; what the platform's interface cannot change is named,
// never sent. Pure functions over plain records; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/migration_store.h"

// One selected object as the source holds it now. Texts Windows-1251.
struct TSyncObjectNow {
  int32_t Id = 0;
  int32_t ExtId = 0;
  // BuildObjectJson with the migration's objects group and prefix.
  std::string CreateDocument;
  // The card with the platform's id that the state holds; empty when the
  // state gives it none.
  std::string CardDocument;
  std::vector<int32_t> Teams;  // the ids of the teams it is linked to, in source order
  // The SHA-256 (hex) of its route-map file when an upload of it would be
  // posted (a picture file that is there); empty otherwise.
  std::string MapDigest;
};

// One response team as the source holds it now.
struct TSyncTeamNow {
  int32_t Id = 0;
  std::string Name;
  std::string Document;  // GuardJson with the migration's guard group
};

enum class TSyncStep {
  Create,    // not on the platform yet (new, or its create refused): sent as in a run
  Hold,      // its create got no answer: held, as a resume holds it
  Update,    // on the platform: only what changed is sent
  UpToDate,  // on the platform as the source holds it: nothing to send
  Differs,   // its create document differs: nothing can be sent for it
};

struct TSyncObject {
  int32_t Id = 0;
  int32_t ExtId = 0;
  TSyncStep Step = TSyncStep::Create;
  int32_t PlatformId = 0;          // Update, UpToDate, Differs
  bool CardAgain = false;          // Update: the card is saved (again)
  std::vector<int32_t> AddTeams;   // Update: the teams whose links are added
  bool MapAgain = false;           // Update: the route map is uploaded (again)
  bool MapNew = false;             // with MapAgain: no upload of it went out before
  std::vector<int32_t> GoneTeams;  // teams linked on the platform the source no longer links
  // Differs: the names of the create document's members that differ.
  std::vector<std::string> CreateDifferences;
  // The object needs a hand on the platform (Differs, or links gone).
  bool NeedsHand() const { return Step == TSyncStep::Differs || !GoneTeams.empty(); }
};

// A team whose guard account differs from the source now.
struct TSyncTeamChange {
  int32_t Id = 0;
  std::string Name;  // as the source holds it now
  std::vector<std::string> Differences;
};

struct TSyncPlan {
  std::vector<TSyncObject> Objects;  // per selected object, in object order
  // Objects the state shows on the platform (or sent) that the source does
  // not select: gone from the source, or outside the object list given.
  std::vector<TStoredObject> Gone;
  std::vector<TStoredObject> OutsideList;
  std::vector<int32_t> NewTeams;  // teams without a guard account: made, as the guard step does
  std::vector<TSyncTeamChange> ChangedTeams;
};

// Compares `objects` (in object order) and `teams` with `state`.
// `object_list` is the list the source was read with: a state object it
// does not select is outside it, not gone. `resend_uncertain`: a create
// that got no answer is sent again (Create) instead of held.
TSyncPlan PlanSync(const std::vector<TSyncObjectNow>& objects,
                   const std::vector<TSyncTeamNow>& teams, const TMigrationRecord& state,
                   std::string_view object_list, bool resend_uncertain);

// The team ids the platform links object `stored` to, as far as the state
// knows: the guard ids it linked, each turned into its team by `state`.
std::vector<int32_t> LinkedTeams(const TStoredObject& stored, const TMigrationRecord& state);

// The guard ids of an add-guards document or of a list joined with ", ".
std::vector<int32_t> GuardIdsOf(std::string_view text);

// The names of the members that differ between two create documents, or
// two guard documents: those of `now` in its order, then those only `sent`
// has; {"document"} when either is not a JSON object.
std::vector<std::string> DocumentDifferences(const std::string& sent, const std::string& now);
