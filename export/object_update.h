// What a sync sends for an object that is on the platform already: only
// what changed since the migration's state recorded it (sync_plan.h): its
// card saved again, links to new teams' guard accounts, its route map
// uploaded again. Each request is recorded in the migration's state before
// it leaves and its answer after, as a run's are. Runs on whichever thread
// carries the object's requests (object_send.h); touches no database.
#pragma once

#include <string>

#include "export/api_client.h"
#include "export/object_outcome.h"
#include "export/object_send.h"
#include "export/sync_report.h"
#include "source/object_data.h"

// One object's changes to send.
struct TObjectUpdate {
  std::string Card;         // the card to save again; empty: none
  std::string AddGuardIds;  // guard ids of the links to add, joined with ", "; empty: none
  std::string LinkedAfter;  // the guard ids the platform links it to once they are added
  bool MapAgain = false;    // its route map is uploaded
  bool NeedsHand = false;   // what cannot be sent differs too: its status is Differs
};

// Sends `update` for `object`, whose platform id is outcome.NewId, and
// reports "ОБНОВЛЯЕМ ОБЪЕКТ Id/ExtId (№ N)" first. `done` tells what was
// answered. False when the connection to the target was lost or the state
// could not be written (reported); the object is then Failed.
bool UpdateObject(TApiClient& api, const TObjectData& object, const TObjectUpdate& update,
                  const TObjectTarget& target, TObjectOutcome& outcome, TSyncDone& done);
