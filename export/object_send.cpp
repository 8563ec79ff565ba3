// SendObject and TalkToTarget: one object's exchanges with the platform.
#include "export/object_send.h"

#include "export/documents.h"
#include "export/extract_number.h"
#include "export/picture_upload.h"
#include "export/report_labels.h"
#include "http/exceptions.h"
#include "platform/convert_error.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"

// Report lines name an object by its source id and extId, so every report in this file goes
// through this overload.
std::string ObjectTag(const TObjectData& object) { return ObjectTag(object.Id, object.ExtId); }

namespace {

// Exported, or Uncertain (reported) when its route map went out earlier
// without an answer.
TObjectStatus PictureStatus(TApiClient& api, const TObjectData& object,
                            const TObjectOutcome& outcome) {
  // Static: the text is converted to Windows-1251 once, on the first call, and reused by every
  // later call and thread.
  static const std::string kHeldPicture =
      platform::Utf8ToCp1251("НЕТ ОТВЕТА НА ОТПРАВКУ ФАЙЛА, ПОВТОРНО НЕ ОТПРАВЛЯЕТСЯ: (");
  // Only an upload that went out earlier without an answer makes the object Uncertain. The line is
  // reported and the picture is not sent again.
  if (!outcome.PictureUncertain) return TObjectStatus::Exported;
  api.Report(kHeldPicture + ObjectTag(object) + ")");
  return TObjectStatus::Uncertain;
}

}  // namespace

bool SendObject(TApiClient& api, const TObjectData& object, TPlannedStep step, bool nothing_left,
                const TObjectTarget& target, const std::function<TObjectReads()>& records,
                TObjectOutcome& outcome) {
  static const std::string kCreateFailed = platform::Utf8ToCp1251("ОШИБКА ПРИ СОЗДАНИИ ОБЪЕКТА: (");
  static const std::string kSetupFailed = platform::Utf8ToCp1251("ОШИБКА УСТАНОВКИ ПАРАМЕТРОВ: (");
  static const std::string kHeld =
      platform::Utf8ToCp1251("НЕТ ОТВЕТА НА СОЗДАНИЕ ОБЪЕКТА, ПОВТОРНО НЕ ОТПРАВЛЯЕТСЯ: (");

  // Hold sends nothing, so the connection is not in question and the result is true.
  if (step == TPlannedStep::Hold) {
    outcome.Status = TObjectStatus::Uncertain;
    api.Report(kHeld + ObjectTag(object) + ")");
    return true;
  }
  if (nothing_left) {
    outcome.Status = PictureStatus(api, object, outcome);
    return true;
  }
  // The place is shown one-based: Place 0 is reported as 1.
  if (target.Resumed) {
    api.Report(ResumedObjectLabel() + ObjectTag(object) + " (\xB9 " +
               platform::IntToStr(static_cast<int64_t>(outcome.Place) + 1) + ")");
  }
  // Stays false unless the create raised an error that RequestDidNothing accepts. Below, that
  // turns an unanswered create into Failed instead of Uncertain.
  bool status_answer = false;
  TMigrationStore* const store = target.Store;
  const auto report = [&api](const std::string& line) { api.Report(line); };
  // Errors of the HTTP session, of a URL port and of the store end this body and make TalkToTarget
  // give false; any other exception passes on to the caller.
  const bool connected = TalkToTarget(report, [&] {
    if (step == TPlannedStep::Create) {
      const std::string document = BuildObjectJson(object, target.GroupId, target.ObjPrefix);
      // Recorded as sent before the request, so a process that dies mid-request leaves Sent: the
      // object may exist.
      if (store) store->CreateSending(object.Id, object.ExtId, outcome.Place, document);
      std::string response;
      try {
        response = api.CallApi("restapi/objects/create-standalone/", document);
      } catch (const EIdException& error) {
        // An error status is an answer; a request that never left did nothing.
        status_answer = RequestDidNothing(error);
        if (store && status_answer) store->CreateRefused(object.Id);
        throw;
      }
      // The answer counts only when its extId is the one sent. For example, ExtId 512 sent and 513
      // answered gives new_id 0, which the store records as Refused.
      const bool same_object = ExtractNumber("extId", response, 0) == object.ExtId;
      const int32_t new_id = same_object ? ExtractNumber("id", response, 0) : 0;
      // Committed before the checks below, so even an answer that is not usable is on record.
      if (store) store->CreateAnswered(object.Id, new_id, response);
      if (!same_object) {
        api.Report(kCreateFailed + ObjectTag(object) + ")");
        outcome.Status = TObjectStatus::Failed;
        return;
      }
      outcome.NewId = new_id;
      // Right extId but no id: the object is reported with the settings message and counted as
      // Failed.
      if (outcome.NewId == 0) {
        api.Report(kSetupFailed + ObjectTag(object) + ")");
        outcome.Status = TObjectStatus::Failed;
        return;
      }
    }
    // Reached with an id either from this create or, for a resumed object, from the outcome. Each
    // step below is skipped once its outcome flag is set.
    const TObjectReads reads = records();
    if (!outcome.CardSaved) {
      const std::string card =
          CardJsonFrom(reads, object, outcome.NewId, target.GroupId, target.Scode);
      if (store) store->StepSending(object.Id, TObjectStep::Card, card);
      api.CallApi("restapi/objects/obj-card-save/", card);
      if (store) store->StepAnswered(object.Id, TObjectStep::Card);
      outcome.CardSaved = true;
    }
    if (!outcome.GuardsLinked) {
      const std::string guards = GuardsJsonFrom(reads, outcome.NewId);
      if (!guards.empty()) {
        if (store) store->StepSending(object.Id, TObjectStep::Guards, guards);
        api.CallApi("restapi/objects/obj-add-guards/", guards);
        if (store) store->StepAnswered(object.Id, TObjectStep::Guards);
      }
      // Set even when the document was empty: with no guards to link, the step counts as done.
      outcome.GuardsLinked = true;
    }
    // Objects without a route map never upload, and PictureSent stays false for them.
    if (!outcome.PictureSent && !object.MapFile.empty()) {
      UploadPicture(api, "restapi/pictures/upload/", object.MapFile, outcome.NewId,
                    target.MapsFolder, StateUploadJournal(store, object));
      outcome.PictureSent = true;
    }
    outcome.Status = PictureStatus(api, object, outcome);
  });
  if (connected) return true;
  // A create that went out and got no answer may have made the object.
  const bool create_unanswered =
      step == TPlannedStep::Create && outcome.NewId == 0 && !status_answer;
  outcome.Status = create_unanswered ? TObjectStatus::Uncertain : TObjectStatus::Failed;
  return false;
}

// The journal's operations hold `object` and `store` by reference and pointer, so it must not
// outlive either. With a null store it has no operations.
TUploadJournal StateUploadJournal(TMigrationStore* store, const TObjectData& object) {
  TUploadJournal journal;
  if (!store) return journal;
  journal.Sending = [store, &object](const std::string& digest) {
    // The upload's Accept is recorded first, then the step as Sent, with the stored map path and
    // the file's digest.
    store->UploadAcceptReached();
    store->StepSending(object.Id, TObjectStep::Upload, object.MapFile, digest);
  };
  journal.Answered = [store, &object] { store->StepAnswered(object.Id, TObjectStep::Upload); };
  return journal;
}

bool TalkToTarget(const TApiClient::TReport& report, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const EIdException& error) {
    report(LostConnectionLabel() + error.what());
  } catch (const EConvertError& error) {  // a port in the URL that is not a number
    report(LostConnectionLabel() + error.what());
  } catch (const EStateError& error) {
    // The store's message is UTF-8, and report lines are Windows-1251.
    report(StateFailedLabel() + platform::Utf8ToCp1251(error.what()));
  }
  return false;
}
