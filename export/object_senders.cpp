// TInlineSender, and TObjectSenders: the slot threads and the hand-over of
// their objects' lines.
#include "export/object_senders.h"

#include <stdexcept>

// Runs the job at once on the caller's thread. A second Start before TakeNext throws, so at most
// one finished object is held. Lines stay empty because the run's client reports as it goes.
void TInlineSender::Start(TJob job) {
  if (FDone) throw std::logic_error("inline sender: the last object was not taken");
  TFinished finished;
  try {
    job(FApi);
  } catch (...) {
    // Kept, not rethrown, so that the caller meets it through TakeNext, as with the slot threads.
    finished.Error = std::current_exception();
  }
  FDone = std::move(finished);
}

TObjectSender::TFinished TInlineSender::TakeNext() {
  if (!FDone) throw std::logic_error("inline sender: nothing was started");
  TFinished finished = std::move(*FDone);
  FDone.reset();
  return finished;
}

TObjectSenders::TObjectSenders(size_t slots, const TMakeClient& make_client, size_t ahead,
                               TMayBegin may_begin)
    : FDone((slots == 0 ? 1 : slots) + ahead), FMayBegin(std::move(may_begin)) {
  FSlots.resize(slots == 0 ? 1 : slots);
  for (auto& slot : FSlots) {
    slot = std::make_unique<TSlot>();
    TSlot* owner = slot.get();
    // Each client reports into its own slot's Lines. Only that slot's thread runs jobs with it, so
    // no lock is taken.
    slot->Api = make_client([owner](const std::string& line) { owner->Lines.push_back(line); });
  }
  // Threads start only after every client exists, so Serve never meets a slot without one.
  for (auto& slot : FSlots) slot->Thread = std::thread([this, s = slot.get()] { Serve(*s); });
}

TObjectSenders::~TObjectSenders() {
  {
    std::lock_guard<std::mutex> lock(FMutex);
    // Set under the lock, so a slot that is between its check and its wait cannot miss the
    // wake-up.
    FStop = true;
  }
  FJobCame.notify_all();
  for (auto& slot : FSlots) slot->Thread.join();
}

void TObjectSenders::Start(TJob job) {
  if (!HasRoom()) throw std::logic_error("object senders: every slot is taken");
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FWaiting.emplace_back(FStarted, std::move(job));
  }
  FJobCame.notify_one();
  ++FStarted;
}

TObjectSenders::TFinished TObjectSenders::TakeNext() {
  if (Idle()) throw std::logic_error("object senders: nothing was started");
  TFinished finished = FDone.TakeNext();
  ++FTaken;
  return finished;
}

void TObjectSenders::Serve(TSlot& slot) {
  for (;;) {
    TJob job;
    size_t position = 0;
    bool begins = true;
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FJobCame.wait(lock, [&] { return FStop || !FWaiting.empty(); });
      // At the end the jobs still waiting are dropped, never begun.
      if (FStop) return;
      position = FWaiting.front().first;
      job = std::move(FWaiting.front().second);
      FWaiting.pop_front();
      // Asked in position order: once it says no, no later object begins.
      begins = !FMayBegin || FMayBegin();
    }
    TFinished finished;
    if (!begins) {
      finished.Begun = false;
    } else {
      try {
        job(*slot.Api);
      } catch (...) {
        finished.Error = std::current_exception();
      }
      // The swap hands the lines on and leaves the slot's list empty for its next job.
      finished.Lines.swap(slot.Lines);
    }
    // Put by position: TakeNext returns objects in start order, whichever slot finished first.
    FDone.Put(position, std::move(finished));
  }
}
