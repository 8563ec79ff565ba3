// TFakeSource: the Halvex database in memory, as the run's source port sees
// it: objects, teams and the teams each object is linked to. Run's thread
// only, as any source.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "export/run_source.h"

namespace testsupport {

class TFakeSource : public TRunSource {
 public:
  TObjectList Objects;
  TPgrList TeamList;
  std::map<int32_t, std::vector<int32_t>> TeamsOf;  // object id -> team ids
  bool Reachable = true;

  bool Connect(std::string& error_message) override;
  bool ReadObjects(TObjectList& list, std::string& error_text) override;
  TPgrList& Teams() override { return FTeams; }
  std::string ObjectGuards(int32_t object_id) override;
  TObjectReads Records(int32_t object_id, std::span<const int32_t> coming) override;
  void Disconnect() override {}

 private:
  TPgrList FTeams;  // this run's copy, with the guard ids the run sets
};

}  // namespace testsupport
