// How a resumed run takes up each object from the migration's state
// (migration_store.h): objects are matched by their source id, and every
// object the state shows sent must still be selected and have the create
// document that was sent for it, byte for byte. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "export/migration_store.h"
#include "export/object_outcome.h"
#include "source/object_data.h"

enum class TPlannedStep {
  Create,  // never sent, or refused by the platform's answer: sent as in a first run
  Finish,  // created earlier: only the steps not yet done, with the id the platform gave
  Hold,    // sent earlier without an answer: not sent again (uncertain)
};

// The first object sent earlier that is not selected now or whose create
// document differs from the one sent, as a report line (Windows-1251);
// empty when every one holds.
std::string FirstMismatch(const TObjectList& objects, const TMigrationRecord& state,
                          int32_t obj_prefix);

// The step left for `object`; for Finish, `outcome` gets the platform's id
// and the steps already done. `state` null: a first run.
TPlannedStep PlanObject(const TObjectData& object, const TMigrationRecord* state,
                        bool resend_uncertain, TObjectOutcome& outcome);
