// The bounded wait for a call that may hang.
#include "platform/timed_call.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(CallWithin, GivesTheResultOrTheErrorOfACallThatEndsInTime) {
  EXPECT_EQ(platform::CallWithin<int>(0, [] { return 8; }), 8);  // no limit: on this thread
  // Calls one after another, as a run's look-ups come: under wine, a thread
  // let go while it started lost the next call's error now and then.
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(platform::CallWithin<int>(5000, [] { return 7; }), 7);
    ASSERT_THROW(platform::CallWithin<int>(5000, []() -> int { throw std::runtime_error("x"); }),
                 std::runtime_error);
  }
}

TEST(CallWithin, LeavesAHangingCallBehindAfterTheLimit) {
  // The call owns what it touches: it may outlive this test's frame.
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto finished = std::make_shared<std::atomic<bool>>(false);
  const Clock::time_point start = Clock::now();
  const std::optional<int> result = platform::CallWithin<int>(100, [release, finished] {
    while (!*release) std::this_thread::sleep_for(5ms);
    *finished = true;
    return 1;
  });
  const auto waited = Clock::now() - start;
  EXPECT_FALSE(result.has_value());
  EXPECT_GE(waited, 100ms);
  EXPECT_LT(waited, 3s);
  *release = true;
  for (int i = 0; i < 400 && !*finished; ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(*finished);  // the abandoned call still ran to its end
}

}  // namespace
