// TRunTally, the names of the object statuses and the objects' tags.
#include "export/run_tally.h"

#include <cassert>

#include "platform/numbers.h"
#include "platform/text_list.h"

// Skipped, and any value outside the listed cases, falls through to "skipped".
const char* StatusName(TObjectStatus status) {
  switch (status) {
    case TObjectStatus::Exported:
      return "exported";
    case TObjectStatus::Failed:
      return "failed";
    case TObjectStatus::Uncertain:
      return "uncertain";
    case TObjectStatus::Differs:
      return "differs";
    case TObjectStatus::Skipped:
      break;
  }
  return "skipped";
}

// Id 12 with ExtId 340 gives "12/340".
std::string ObjectTag(int32_t id, int32_t ext_id) {
  return platform::IntToStr(id) + "/" + platform::IntToStr(ext_id);
}

// An outcome whose Place is not the next free index trips the assert, for example Place 3 when two
// outcomes are taken.
void TRunTally::Take(TObjectOutcome outcome) {
  // Outcomes are taken in object order, whatever order they were completed in.
  assert(outcome.Place == Taken());
  FOutcomes.push_back(std::move(outcome));
}

// Counts only Exported; Differs, Uncertain, Failed and Skipped are left out.
int32_t TRunTally::Exported() const {
  int32_t exported = 0;
  for (const TObjectOutcome& outcome : FOutcomes) {
    if (outcome.Status == TObjectStatus::Exported) ++exported;
  }
  return exported;
}

std::string TRunTally::FailedList() const {
  std::string failed;
  for (const TObjectOutcome& outcome : FOutcomes) {
    // Skipped objects were not reached, so only Failed, Uncertain and Differs are listed.
    if (outcome.Status != TObjectStatus::Exported && outcome.Status != TObjectStatus::Skipped) {
      platform::AppendToList(failed, ObjectTag(outcome.Id, outcome.ExtId));
    }
  }
  return failed;
}

// Warnings keep object order, and each object's warnings keep their own order.
std::vector<std::string> TRunTally::Warnings() const {
  std::vector<std::string> warnings;
  for (const TObjectOutcome& outcome : FOutcomes) {
    warnings.insert(warnings.end(), outcome.Warnings.begin(), outcome.Warnings.end());
  }
  return warnings;
}
