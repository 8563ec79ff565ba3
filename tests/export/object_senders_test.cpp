// The object senders and their ordered hand-over: objects finishing in any
// order are handed back in position order with their own lines, each on one
// slot's client, never more than N on their way at a time; objects started
// ahead begin on the first slot that comes free, unless the run said stop.
#include "export/object_senders.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>

#include "export/ordered_handover.h"

namespace {

using namespace std::chrono_literals;

// Clients that never connect: the jobs only report through them.
TObjectSenders::TMakeClient OfflineClients() {
  return [](TApiClient::TReport report) {
    return std::make_unique<TApiClient>("http://127.0.0.1:1/", "root", "larkspur",
                                        std::move(report));
  };
}

}  // namespace

TEST(OrderedHandOver, HandsOnInPositionOrderAndRefusesPositionsOutsideItsWindow) {
  TOrderedHandOver<int> handover(3);
  handover.Put(2, 20);
  handover.Put(0, 0);
  EXPECT_THROW(handover.Put(3, 30), std::logic_error);  // 0 is not taken yet
  EXPECT_THROW(handover.Put(2, 21), std::logic_error);
  EXPECT_EQ(handover.TakeNext(), 0);
  handover.Put(3, 30);
  auto second = std::async(std::launch::async, [&] { return handover.TakeNext(); });
  EXPECT_EQ(second.wait_for(50ms), std::future_status::timeout) << "waits for position 1";
  handover.Put(1, 10);
  EXPECT_EQ(second.get(), 10);
  EXPECT_EQ(handover.TakeNext(), 20);
  EXPECT_EQ(handover.TakeNext(), 30);
  EXPECT_THROW(handover.Put(3, 31), std::logic_error);  // already taken
}

TEST(ObjectSenders, ObjectsFinishingInReverseComeBackInOrderWithTheirOwnLines) {
  constexpr size_t kSlots = 4;
  TObjectSenders senders(kSlots, OfflineClients());
  // Every job waits until all four have begun (they run side by side), and
  // the later ones finish first.
  std::atomic<size_t> begun{0};
  auto all_begun = [&] {
    ++begun;
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (begun < kSlots && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(1ms);
    }
    return begun == kSlots;
  };
  std::vector<TApiClient*> clients(2 * kSlots);
  for (size_t p = 0; p < kSlots; ++p) {
    ASSERT_TRUE(senders.HasRoom());
    senders.Start([&, p](TApiClient& api) {
      clients[p] = &api;
      api.Report("begin " + std::to_string(p));
      EXPECT_TRUE(all_begun()) << "the objects were not on their way side by side";
      std::this_thread::sleep_for((kSlots - p) * 10ms);
      api.Report("end " + std::to_string(p));
    });
  }
  EXPECT_FALSE(senders.HasRoom());
  EXPECT_THROW(senders.Start([](TApiClient&) {}), std::logic_error);
  for (size_t p = 0; p < 2 * kSlots; ++p) {
    const auto finished = senders.TakeNext();
    EXPECT_EQ(finished.Error, nullptr);
    const std::string n = std::to_string(p);
    EXPECT_EQ(finished.Lines, (std::vector<std::string>{"begin " + n, "end " + n}));
    if (p + kSlots < 2 * kSlots) {
      ASSERT_TRUE(senders.HasRoom());
      senders.Start([&, q = p + kSlots](TApiClient& api) {
        clients[q] = &api;
        api.Report("begin " + std::to_string(q));
        api.Report("end " + std::to_string(q));
      });
    }
  }
  EXPECT_TRUE(senders.Idle());
  // Side by side, the objects were on clients of their own.
  std::set<TApiClient*> side_by_side(clients.begin(), clients.begin() + kSlots);
  EXPECT_EQ(side_by_side.size(), kSlots);
}

TEST(ObjectSenders, ObjectsStartedAheadBeginOnTheSlotThatComesFreeWhileTheOldestIsOnItsWay) {
  constexpr size_t kSlots = 2, kAhead = 2;
  std::atomic<bool> may_begin{true};
  TObjectSenders senders(kSlots, OfflineClients(), kAhead, [&] { return may_begin.load(); });
  std::promise<void> release_oldest;
  std::shared_future<void> oldest_released = release_oldest.get_future().share();
  std::atomic<int> on_their_way{0}, most_on_their_way{0};
  std::promise<void> third_done;
  auto job = [&](size_t p) {
    return [&, p](TApiClient& api) {
      const int now = ++on_their_way;
      most_on_their_way = std::max(most_on_their_way.load(), now);
      api.Report("object " + std::to_string(p));
      if (p == 0) oldest_released.wait();
      --on_their_way;
      if (p == 2) third_done.set_value();
    };
  };
  for (size_t p = 0; p < kSlots + kAhead; ++p) senders.Start(job(p));
  EXPECT_FALSE(senders.HasRoom());
  // Objects 1, 2 and 3 go through the second slot while object 0 holds the first.
  EXPECT_EQ(third_done.get_future().wait_for(5s), std::future_status::ready);
  release_oldest.set_value();
  for (size_t p = 0; p < kSlots + kAhead; ++p) {
    EXPECT_EQ(senders.TakeNext().Lines, std::vector<std::string>{"object " + std::to_string(p)});
  }
  EXPECT_LE(most_on_their_way.load(), static_cast<int>(kSlots));

  // Once the run says stop, what was started and has not begun comes back unbegun.
  std::promise<void> release_busy;
  std::shared_future<void> busy_released = release_busy.get_future().share();
  std::atomic<size_t> busy{0};
  for (size_t p = 0; p < kSlots; ++p) {
    senders.Start([busy_released, &busy](TApiClient& api) {
      ++busy;
      api.Report("busy");
      busy_released.wait();
    });
  }
  senders.Start([](TApiClient& api) { api.Report("never"); });
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (busy < kSlots && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(1ms);
  may_begin = false;
  release_busy.set_value();
  for (size_t p = 0; p < kSlots; ++p) EXPECT_TRUE(senders.TakeNext().Begun);
  const auto unbegun = senders.TakeNext();
  EXPECT_FALSE(unbegun.Begun);
  EXPECT_TRUE(unbegun.Lines.empty());
  EXPECT_EQ(unbegun.Error, nullptr);
}

TEST(ObjectSenders, AnErrorComesBackWithTheLinesBeforeItAndTheSlotGoesOn) {
  TObjectSenders senders(1, OfflineClients());
  senders.Start([](TApiClient& api) {
    api.Report("URI: restapi/x/");
    throw std::runtime_error("lost");
  });
  const auto failed = senders.TakeNext();
  EXPECT_EQ(failed.Lines, std::vector<std::string>{"URI: restapi/x/"});
  ASSERT_NE(failed.Error, nullptr);
  EXPECT_THROW(std::rethrow_exception(failed.Error), std::runtime_error);
  senders.Start([](TApiClient& api) { api.Report("next"); });
  EXPECT_EQ(senders.TakeNext().Lines, std::vector<std::string>{"next"});
  EXPECT_THROW(senders.TakeNext(), std::logic_error);
}

TEST(ObjectSenders, TheDestructorWaitsForTheJobsInProgressAndBeginsNoWaitingOne) {
  std::atomic<int> began{0}, ended{0};
  std::promise<void> all_busy;
  {
    // Two slots and two more started ahead: those two still wait when the
    // owner leaves (an error escaped its loop) and must never go out.
    TObjectSenders senders(2, OfflineClients(), 2);
    for (int i = 0; i < 4; ++i) {
      senders.Start([&](TApiClient&) {
        if (++began == 2) all_busy.set_value();
        std::this_thread::sleep_for(50ms);
        ++ended;
      });
    }
    all_busy.get_future().wait();
  }
  EXPECT_EQ(began.load(), 2);
  EXPECT_EQ(ended.load(), 2);
}
