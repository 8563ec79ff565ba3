// A migration whose runner is killed (SIGKILL: a crash, the OOM killer, a
// power cut to the process) at some moment, then resumed with its log: no
// object or guard account exists twice on the platform, and an object that
// may exist is named in the failed list instead of being sent again. The
// platform answers each request a little late, so that several objects are
// on their way when the kill comes.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "tests/cli/cli_harness.h"

namespace {

using namespace clitest;

TEST(CliKill, AKilledRunResumedAtAnyParallelCreatesNothingTwice) {
  const struct {
    int parallel;
    int kill_after_ms;
  } cases[] = {{8, 150}, {8, 300}, {8, 450}, {8, 600}, {1, 300}, {1, 700}, {16, 400}};
  for (const auto& c : cases) {
    const std::string name =
        "parallel " + std::to_string(c.parallel) + ", killed at " + std::to_string(c.kill_after_ms);
    TStandIn target({"--delay-ms", "40"});
    TScratchDir logs, resumed_logs;
    {
      TCliProcess run(
          With(RunArgs(target, logs.Path()), {"--parallel", std::to_string(c.parallel)}));
      std::this_thread::sleep_for(std::chrono::milliseconds(c.kill_after_ms));
      run.Kill();
      run.Wait();
    }
    const std::string log = LogFileIn(logs.Path());
    ASSERT_FALSE(log.empty()) << name;
    const auto before = CreatesOn(target);
    const auto resumed =
        RunCli(With(RunArgs(target, resumed_logs.Path()), {"--resume", log, "--parallel", "4"}));
    if (resumed.ExitStatus == 2) {
      // Killed before the objects group was confirmed: nothing to resume,
      // and nothing but the group may have been made.
      EXPECT_NE(resumed.Stderr.find("nothing to resume"), std::string::npos)
          << name << resumed.Stderr;
      EXPECT_LE(before.size(), 1u) << name;
      continue;
    }
    for (const auto& [what, count] : CreatesOn(target)) EXPECT_EQ(count, 1) << name << ": " << what;
    // Every object is exported, or named: held at the guard step, or in the failed list.
    const auto entries = ReadLogFile(resumed_logs.Path()).Entries;
    const bool complete = SummaryOf(entries) == Summary(12, 12, "", kSampleWarnings);
    bool named = false;
    for (const std::string& line : entries) {
      named = named || line.rfind("НЕТ ОТВЕТА НА СОЗДАНИЕ", 0) == 0 ||
              line.rfind("НЕТ ОТВЕТА НА ОТПРАВКУ ФАЙЛА", 0) == 0;
    }
    EXPECT_TRUE(complete || named) << name << "\n" << resumed.Stdout;
    EXPECT_EQ(resumed.ExitStatus, complete ? 0 : 1) << name;
  }
}

}  // namespace
