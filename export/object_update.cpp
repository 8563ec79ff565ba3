// UpdateObject: a sync's requests for an object on the platform.
#include "export/object_update.h"

#include "export/documents.h"
#include "export/migration_store.h"
#include "export/picture_upload.h"
#include "export/report_labels.h"
#include "platform/numbers.h"

// Runs the card save, the guard links and the map upload in that order inside one TalkToTarget
// call, so a later step is tried only after the earlier ones have returned; the bool returned is
// TalkToTarget's.
bool UpdateObject(TApiClient& api, const TObjectData& object, const TObjectUpdate& update,
                  const TObjectTarget& target, TObjectOutcome& outcome, TSyncDone& done) {
  // Place is zero-based, so the object at place 0 is reported as number 1.
  api.Report(UpdatedObjectLabel() + ObjectTag(object) + " (\xB9 " +
             platform::IntToStr(static_cast<int64_t>(outcome.Place) + 1) + ")");
  TMigrationStore* const store = target.Store;
  const auto report = [&api](const std::string& line) { api.Report(line); };
  const bool connected = TalkToTarget(report, [&] {
    if (!update.Card.empty()) {
      // The state gets the document before the request and the answer after it; each done flag is
      // set only once its call has returned.
      if (store) store->StepSending(object.Id, TObjectStep::Card, update.Card);
      api.CallApi("restapi/objects/obj-card-save/", update.Card);
      if (store) store->StepAnswered(object.Id, TObjectStep::Card);
      done.CardSaved = true;
    }
    if (!update.AddGuardIds.empty()) {
      const std::string links = GuardsJson(outcome.NewId, update.AddGuardIds);
      if (store) store->StepSending(object.Id, TObjectStep::Guards, links);
      api.CallApi("restapi/objects/obj-add-guards/", links);
      // Records LinkedAfter, the whole set linked once these are added, rather than only the ids
      // added now.
      if (store) store->GuardsLinked(object.Id, update.LinkedAfter);
      done.LinksAdded = true;
    }
    if (update.MapAgain) {
      TUploadJournal journal = StateUploadJournal(store, object);
      // The state's own Answered is moved into the wrapper and still runs first; MapSent is set
      // only when the upload reports an answer.
      journal.Answered = [&, answered = std::move(journal.Answered)] {
        if (answered) answered();
        done.MapSent = true;
      };
      UploadPicture(api, "restapi/pictures/upload/", object.MapFile, outcome.NewId,
                    target.MapsFolder, journal);
    }
    outcome.PictureSent = true;
    outcome.Status = update.NeedsHand ? TObjectStatus::Differs : TObjectStatus::Exported;
  });
  // A lost connection or an unwritable state overrides whatever status the steps set.
  if (!connected) outcome.Status = TObjectStatus::Failed;
  return connected;
}
