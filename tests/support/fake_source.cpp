// TFakeSource: the in-memory source's reads.
#include "tests/support/fake_source.h"

#include "platform/numbers.h"

namespace testsupport {

bool TFakeSource::Connect(std::string& error_message) {
  // TeamList is copied into the run's teams on every call, reachable or not, so guard ids set in a
  // previous run are dropped.
  if (!Reachable) error_message = "Can't connect to MySQL server (fake)";
  FTeams = TeamList;
  return Reachable;
}

bool TFakeSource::ReadObjects(TObjectList& list, std::string&) {
  // Appends the objects, keeping whatever the list already held.
  list.insert(list.end(), Objects.begin(), Objects.end());
  return true;
}

// For each team id linked to the object, in the order given, adds the guard ids of the matching
// teams that have one above zero, joined with ", ": teams {4, 9} with guards 12 and 0 give "12".
std::string TFakeSource::ObjectGuards(int32_t object_id) {
  std::string ids;
  const auto it = TeamsOf.find(object_id);
  if (it == TeamsOf.end()) return ids;
  for (const int32_t team_id : it->second) {
    for (const TPgrData& team : FTeams) {
      if (team.Id != team_id || team.GuardId <= 0) continue;
      ids += (ids.empty() ? "" : ", ") + platform::IntToStr(team.GuardId);
    }
  }
  return ids;
}

// The list of coming ids is not read; the guards come from the teams as the run has set them since
// Connect.
TObjectReads TFakeSource::Records(int32_t object_id, std::span<const int32_t>) {
  TObjectReads reads;
  reads.ObjectId = object_id;
  reads.Installer = "Installer " + platform::IntToStr(object_id);
  reads.PersonsRead = true;
  reads.AreasRead = true;
  reads.Guards = ObjectGuards(object_id);
  reads.Clean = true;
  return reads;
}

}  // namespace testsupport
