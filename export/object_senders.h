// TObjectSender: how the run's object loop hands each object's requests on.
// TInlineSender sends each object at once on the run's thread and client;
// TObjectSenders keeps up to N objects on their way at once.
//
// TObjectSenders: up to N objects on their way to the platform at once. Each
// of N slots has a thread and a client of its own (a twin of the run's,
// sharing its cookie store); an object runs on the first slot that is free
// when its turn comes (objects begin in position order), so one object's
// requests keep their order on one session. Each object's job reports into
// its own line list, and the lists are handed back in position order
// (ordered_handover.h): the run writes them as a run that sends one object
// after another would. Started and not yet taken are at most N + `ahead`
// objects: with `ahead` above 0 a slot whose object is done takes the next
// waiting one while older objects are still on their way, instead of idling
// until those are taken. What waits is bounded by N + `ahead` objects.
//
// The owner (the run's thread) makes it, starts jobs and takes what they
// left; the jobs run on the slot threads and touch only their object, their
// client and what the owner handed them. The destructor waits for the jobs
// in progress; started jobs never taken are dropped.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "export/api_client.h"
#include "export/ordered_handover.h"

class TObjectSender {
 public:
  using TJob = std::function<void(TApiClient& api)>;

  // Asked on a slot thread before a started object begins, in position
  // order and under the senders' lock (it must not wait): false, and it
  // does not begin (a run that stops starting objects). Once it has said
  // false it must keep saying so; then no later object begins either.
  using TMayBegin = std::function<bool()>;

  // What one object's job left: its report lines in the order reported and
  // the error that escaped it, if one did (the lines before it are kept).
  // Begun is false for an object that never began (TMayBegin said no): no
  // lines, no error.
  struct TFinished {
    std::vector<std::string> Lines;
    std::exception_ptr Error;
    bool Begun = true;
  };

  virtual ~TObjectSender() = default;
  // Whether the jobs run beside the run's thread: they must then touch no
  // database, so the records of their object are read before they start.
  virtual bool SideBySide() const = 0;
  // Another object may start.
  virtual bool HasRoom() const = 0;
  // Every started object taken.
  virtual bool Idle() const = 0;
  // Starts `job` for the next position; raises std::logic_error when there
  // is no room.
  virtual void Start(TJob job) = 0;
  // What the oldest object not yet taken left, once it is done; raises
  // std::logic_error when nothing was started.
  virtual TFinished TakeNext() = 0;
};

// One object at a time: Start runs the job on the caller's thread with the
// run's own client, whose lines are told as they come.
class TInlineSender : public TObjectSender {
 public:
  explicit TInlineSender(TApiClient& api) : FApi(api) {}
  bool SideBySide() const override { return false; }
  bool HasRoom() const override { return !FDone; }
  bool Idle() const override { return !FDone; }
  void Start(TJob job) override;
  TFinished TakeNext() override;

 private:
  TApiClient& FApi;
  std::optional<TFinished> FDone;
};

class TObjectSenders : public TObjectSender {
 public:
  using TMakeClient = std::function<std::unique_ptr<TApiClient>(TApiClient::TReport)>;

  // `make_client` is called `slots` times, here, with the report operation
  // of each slot; the clients it returns are used on the slot threads only.
  // `may_begin` (none: always) must be safe on any thread.
  TObjectSenders(size_t slots, const TMakeClient& make_client, size_t ahead = 0,
                 TMayBegin may_begin = nullptr);
  ~TObjectSenders() override;
  TObjectSenders(const TObjectSenders&) = delete;
  TObjectSenders& operator=(const TObjectSenders&) = delete;

  bool SideBySide() const override { return true; }
  // Fewer than `slots` + `ahead` objects started and not yet taken.
  bool HasRoom() const override { return FStarted - FTaken < FDone.Window(); }
  bool Idle() const override { return FStarted == FTaken; }
  // The Start calls count positions from 0: the job begins on the first
  // free slot once the positions before it have begun.
  void Start(TJob job) override;
  // Waits for the oldest object not yet taken.
  TFinished TakeNext() override;

 private:
  struct TSlot {
    std::unique_ptr<TApiClient> Api;
    std::vector<std::string> Lines;  // of the job in progress
    std::thread Thread;
  };
  void Serve(TSlot& slot);

  std::vector<std::unique_ptr<TSlot>> FSlots;
  TOrderedHandOver<TFinished> FDone;
  TMayBegin FMayBegin;
  std::mutex FMutex;                             // FWaiting and FStop
  std::condition_variable FJobCame;              // to the slots
  std::deque<std::pair<size_t, TJob>> FWaiting;  // started, not begun, by position
  bool FStop = false;
  size_t FStarted = 0;  // owner thread only
  size_t FTaken = 0;    // owner thread only
};
