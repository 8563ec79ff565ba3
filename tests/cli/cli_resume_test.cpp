// A migration that breaks and is finished later, against the stand-in whose
// state survives between runs: the resume sends exactly what an unbroken run
// would have sent, never an object twice unless asked; a resume that does
// not fit is refused before it changes anything. Also the check run, which
// contacts no platform, and the mapping file of old to new numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/cli/cli_harness.h"

namespace {

using namespace clitest;  // the harness is what these tests speak

// The fault answers the fifth card save with an error status; the sample's fifth object is object
// 7, so objects 1, 2, 3 and 5 finish first, which is the Summary(12, 4, "7/7") the first test
// expects.
const std::string kCardFails =
    R"({"kind": "status", "path": "restapi/objects/obj-card-save/", "at": 5})";
// Only the answer to the third create is dropped, so object 3's create may have reached the
// platform while the runner never learned its id: the first run ends with Summary(12, 2, "3/3").
const std::string kThirdCreateAnswerLost =
    R"({"kind": "drop", "path": "restapi/objects/create-standalone/", "at": 3})";

// Each line loses its '\n' but keeps any '\r'; an empty text gives no lines, and a final line
// without a newline is still kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The requests of an unbroken sample run that change the platform, in order.
std::vector<std::string> UnbrokenRequests() {
  std::vector<std::string> lines =
      Lines(ReadFile(std::string(HALVEX_CLI_TESTS) + "/sample_requests.txt"));
  // Group searches are removed so that only the requests that change the platform are left to
  // compare with Accepted() across a broken run and its resume.
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [](const std::string& line) {
                               return line.rfind("POST /restapi/objs-groups/search/", 0) == 0;
                             }),
              lines.end());
  return lines;
}

// The mapping rows of the whole sample: the stand-in's ids count from 1000.
std::string SampleMapping(const std::vector<std::string>& statuses) {
  // Row i pairs ids[i] and ext_ids[i] with platform id 1000 + i, which holds only while creates
  // were given ids in object order with none lost. With four "exported", one "failed" and seven
  // "skipped", row 4 is "7,7,1004,failed" and row 5 is "10,16,,skipped". More than 12 statuses
  // would read past both arrays.
  const int ids[] = {1, 2, 3, 5, 7, 10, 31, 255, 1234, 9998, 10050, 12345};
  const int ext_ids[] = {1, 2, 3, 5, 7, 16, 49, 597, 4660, 39320, 50, 2345};
  std::string csv = "id,ext_id,marivon_id,status\n";
  for (size_t i = 0; i < statuses.size(); ++i) {
    // Only exported and failed rows have a platform id: a failed object got one from its create
    // before a later step failed, and skipped or uncertain objects never got one.
    const bool has_id = statuses[i] == "exported" || statuses[i] == "failed";
    csv += std::to_string(ids[i]) + "," + std::to_string(ext_ids[i]) + "," +
           (has_id ? std::to_string(1000 + i) : "") + "," + statuses[i] + "\n";
  }
  return csv;
}

std::vector<std::string> Repeat(const std::string& status, size_t times) {
  return std::vector<std::string>(times, status);
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The last line a run wrote on standard error.
std::string LastLine(const std::string& text) {
  const std::vector<std::string> lines = Lines(text);
  return lines.empty() ? std::string() : lines.back();
}

// The log file in `dir` other than `known`.
std::string OtherLogFile(const std::string& dir, const std::string& known) {
  // This returns the first match in directory order, which is unspecified, so it relies on at most
  // two run logs being in `dir`; other files such as mapping.csv or captured output are passed
  // over by IsRunLogFile. It returns an empty path when nothing matches.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string path = entry.path().string();
    if (IsRunLogFile(entry.path()) && path != known) return path;
  }
  return {};
}

// This counts lines that contain `text` at least once, not the number of occurrences.
size_t CountContaining(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.find(text) != std::string::npos;
  }));
}

TEST(CliResume, ACardRefusedMidwayIsFinishedByThePrintedCommandWithoutDuplicates) {
  TStandIn target({"--fault", kCardFails});
  TScratchDir logs;
  const std::string mapping = logs / "mapping.csv";
  const auto broken = RunCli(With(RunArgs(target, logs.Path()), {"--mapping", mapping}));
  EXPECT_EQ(broken.ExitStatus, 1);
  const std::string first_log = LogFileIn(logs.Path());
  EXPECT_EQ(SummaryOf(ReadLogFileAt(first_log).Entries), Summary(12, 4, "7/7", kSampleWarnings));
  // Object 7 was created before its card failed: it has its id.
  EXPECT_EQ(ReadFile(mapping),
            SampleMapping(Join(Join(Repeat("exported", 4), {"failed"}), Repeat("skipped", 7))));

  // The last line on standard error resumes the run: the same options
  // plus --resume and the log.
  const std::string command = LastLine(broken.Stderr);
  // The printed command has to name the exact log of the broken run, or the resume below would not
  // pick up where that run stopped.
  ASSERT_NE(command.find(" --resume " + first_log), std::string::npos) << broken.Stderr;
  // Clearing the fault lets object 7's card through, so the resume can finish it.
  target.Fail({"--clear"});
  // The command is run through the shell exactly as printed, from the fixtures directory, with its
  // output captured to files so it can be compared with the new log.
  const std::string shell = "cd '" + TCliProcess::FixturesDir() + "' && " + command + " >'" +
                            (logs / "stdout") + "' 2>'" + (logs / "stderr") + "'";
  ASSERT_EQ(std::system(shell.c_str()), 0) << ReadFile(logs / "stderr");

  // The resume writes a second log next to the first, and that log is the only other run log in
  // the directory.
  const TLogFile resumed = ReadLogFileAt(OtherLogFile(logs.Path(), first_log));
  ASSERT_FALSE(resumed.Entries.empty());
  EXPECT_EQ(resumed.Entries[0], "ПРОДОЛЖЕНИЕ ПЕРЕНОСА ПО ЖУРНАЛУ: " + first_log);
  EXPECT_EQ(ReadFile(logs / "stdout"), JoinLines(resumed.Entries));
  EXPECT_EQ(SummaryOf(resumed.Entries), Summary(12, 12, "", kSampleWarnings));
  // Across both runs the platform accepted exactly the unbroken run's requests: object 7 was not
  // created again, and nothing was left out.
  EXPECT_EQ(target.Accepted(), UnbrokenRequests());
  // Object 7 keeps the id 1004 it got in the broken run and is now exported.
  EXPECT_EQ(ReadFile(mapping), SampleMapping(Repeat("exported", 12)));
}

TEST(CliResume, AStopBySigtermIsResumedToTheUnbrokenRequests) {
  // Card answers are delayed by a second, so the SIGTERM arrives while the first object's card is
  // still being answered.
  TStandIn target({"--delay-ms", "1000", "--path", "restapi/objects/obj-card-save/"});
  TScratchDir logs;
  const std::string mapping = logs / "mapping.csv";
  TCliProcess run(With(RunArgs(target, logs.Path()), {"--mapping", mapping}));
  ASSERT_TRUE(run.WaitForOutput("URI: restapi/objects/obj-card-save/"));
  run.Terminate();
  const auto stopped = run.Wait();
  EXPECT_EQ(stopped.ExitStatus, 1);
  const auto entries = EntriesAlsoPrinted(stopped, logs.Path());
  // Only the object in flight finished; no object is listed as failed, and the warnings are
  // missing because the run never reached them.
  EXPECT_EQ(SummaryOf(entries), Summary(12, 1, "", {}));
  EXPECT_NE(LastLine(stopped.Stderr).find(" --resume "), std::string::npos) << stopped.Stderr;
  // The objects after the stop were not reached.
  EXPECT_EQ(ReadFile(mapping), SampleMapping(Join({"exported"}, Repeat("skipped", 11))));

  target.Fail({"--clear"});
  TScratchDir more_logs;
  const auto resumed =
      RunCli(With(RunArgs(target, more_logs.Path()), {"--resume", LogFileIn(logs.Path())}));
  EXPECT_EQ(resumed.ExitStatus, 0) << resumed.Stderr;
  EXPECT_EQ(target.Accepted(), UnbrokenRequests());
}

TEST(CliResume, ALostCreateAnswerIsHeldUntilResendUncertainSendsItOnceFromAChain) {
  TStandIn target({"--fault", kThirdCreateAnswerLost});
  TScratchDir first_logs, second_logs, third_logs;
  const auto broken = RunCli(RunArgs(target, first_logs.Path()));
  EXPECT_EQ(broken.ExitStatus, 1);
  EXPECT_EQ(SummaryOf(ReadLogFile(first_logs.Path()).Entries), Summary(12, 2, "3/3", {}));
  target.Fail({"--clear"});

  const std::string mapping = second_logs / "mapping.csv";
  const auto held = RunCli(With(RunArgs(target, second_logs.Path()),
                                {"--resume", LogFileIn(first_logs.Path()), "--mapping", mapping}));
  EXPECT_EQ(held.ExitStatus, 1);
  const auto held_entries = ReadLogFile(second_logs.Path()).Entries;
  // The held object is reported once and is not sent again without --resend-uncertain.
  EXPECT_EQ(CountContaining(held_entries,
                            "НЕТ ОТВЕТА НА СОЗДАНИЕ ОБЪЕКТА, ПОВТОРНО НЕ ОТПРАВЛЯЕТСЯ: (3/3)"),
            1u);
  EXPECT_EQ(SummaryOf(held_entries), Summary(12, 11, "3/3", kSampleWarnings));
  // The held object has no id: the platform never told it. Ids 1002 on went
  // to the objects after it (the lost create took 1002 itself).
  const std::vector<std::string> rows = Lines(ReadFile(mapping));
  // The file has a header line plus 12 rows, so rows[3] is object 3.
  ASSERT_EQ(rows.size(), 13u);
  EXPECT_EQ(rows[3], "3,3,,uncertain");
  // Object 5 gets 1003 rather than 1002 because the lost create used up 1002 on the platform.
  EXPECT_EQ(rows[4], "5,5,1003,exported");
  // There are twelve creates in total, the lost one and eleven in the resume: the held object was
  // not sent again.
  EXPECT_EQ(BodiesTo(target.Accepted(), "restapi/objects/create-standalone/").size(), 12u);

  // The second resume starts from the first resume's log alone.
  const size_t before = target.Accepted().size();
  const auto resent =
      RunCli(With(RunArgs(target, third_logs.Path()),
                  {"--resume", LogFileIn(second_logs.Path()), "--resend-uncertain"}));
  EXPECT_EQ(resent.ExitStatus, 0) << resent.Stderr;
  EXPECT_EQ(SummaryOf(ReadLogFile(third_logs.Path()).Entries),
            Summary(12, 12, "", kSampleWarnings));
  const std::vector<std::string> accepted = target.Accepted();
  // Exactly two requests are added: object 3's create and its card.
  ASSERT_EQ(accepted.size(), before + 2);
  EXPECT_NE(accepted[before].find(R"("extId": 3,)"), std::string::npos) << accepted[before];
  // The twelve creates before it used ids 1000 to 1011, so the new create gets 1012.
  EXPECT_EQ(accepted[before + 1].rfind("POST /restapi/objects/obj-card-save/ {\"id\":1012,", 0), 0u)
      << accepted[before + 1];
}

TEST(CliResume, AResumeThatDoesNotFitIsRefusedBeforeAnythingIsMade) {
  TStandIn target({"--fault", kCardFails});
  TScratchDir first_logs;
  ASSERT_EQ(RunCli(RunArgs(target, first_logs.Path())).ExitStatus, 1);
  target.Fail({"--clear"});
  const std::string log = LogFileIn(first_logs.Path());
  // The request count is taken after the broken run, so each refused case has to leave it
  // unchanged.
  const size_t requests = target.Journal().size();

  const struct {
    const char* name;
    std::vector<std::string> options;
    std::string last_line;
  } cases[] = {
      {"another prefix",
       {"--prefix", "5"},
       "ОБЪЕКТ НЕ СОВПАДАЕТ С ОТПРАВЛЕННЫМ В ПРЕРВАННОМ ПЕРЕНОСЕ (ДРУГИЕ НАСТРОЙКИ?): (1/1) № 1"},
      // Objects are matched by their source id: one sent earlier is missing.
      {"another object list",
       {"--objects", "2-12345"},
       "В СПИСКЕ НЕТ ОБЪЕКТА, ОТПРАВЛЕННОГО В ПРЕРВАННОМ ПЕРЕНОСЕ: № 1"},
  };
  for (const auto& c : cases) {
    TScratchDir logs;
    // A mapping of an earlier run stays as it was.
    const std::string mapping = logs / "mapping.csv";
    { std::ofstream(mapping) << "earlier\n"; }
    const auto result = RunCli(With(
        With(RunArgs(target, logs.Path()), {"--resume", log, "--mapping", mapping}), c.options));
    EXPECT_EQ(ReadFile(mapping), "earlier\n") << c.name;
    EXPECT_EQ(result.ExitStatus, 1) << c.name;
    const auto entries = ReadLogFile(logs.Path()).Entries;
    ASSERT_FALSE(entries.empty()) << c.name;
    // The refusal is the last entry in the log, written as "ОШИБКА: " followed by the mismatch.
    EXPECT_EQ(entries.back(), std::string("ОШИБКА: ") + c.last_line) << c.name;
    EXPECT_EQ(target.Journal().size(), requests) << c.name;
  }

  // Another platform is another migration: refused before any request.
  TStandIn empty_target;
  TScratchDir logs;
  const auto result = RunCli(With(RunArgs(empty_target, logs.Path()), {"--resume", log}));
  EXPECT_EQ(result.ExitStatus, 2);
  EXPECT_NE(result.Stderr.find("the state of another migration: platform "), std::string::npos)
      << result.Stderr;
  EXPECT_TRUE(empty_target.Journal().empty());
}

TEST(CliResume, ALogThatCannotBeResumedIsNamedAndNothingRuns) {
  TScratchDir dir;
  { std::ofstream(dir / "notes.txt") << "shopping list\r\n"; }
  { std::ofstream(dir / "check.log", std::ios::binary) << "Carvelmontrade 1.0.16\r\n"; }
  // The three cases are a log that does not exist, an ordinary text file, and a file whose first
  // line is not a run log's. Each must be refused with status 2, with the file named on standard
  // error and nothing on standard output.
  for (const std::string& file : {dir / "missing.log", dir / "notes.txt", dir / "check.log"}) {
    const auto result = RunCli({"--resume", file, "--log-dir", dir.Path()});
    EXPECT_EQ(result.ExitStatus, 2) << file;
    EXPECT_NE(result.Stderr.find(file), std::string::npos) << result.Stderr;
    EXPECT_EQ(result.Stdout, "");
  }
}

TEST(CliCheck, SendsNothingAndEndsWithTheSummaryOfARealRun) {
  TStandIn target;
  TScratchDir logs;
  const auto result =
      RunCli(With(RunArgs(target, logs.Path()), {"--check", "--objects", "1-99999, abc"}));
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_TRUE(target.Journal().empty());
  const auto entries = EntriesAlsoPrinted(result, logs.Path());
  EXPECT_EQ(CountContaining(entries, "ПРОВЕРКА: ПРОПУЩЕН ЭЛЕМЕНТ СПИСКА ОБЪЕКТОВ: abc"), 1u);
  EXPECT_EQ(CountContaining(entries, "НЕВЕРНЫЙ JSON"), 0u);
  EXPECT_EQ(SummaryOf(entries), Summary(12, 12, "", kSampleWarnings));
}

TEST(CliCheck, NamesObjectsThatShareAnExternalNumberAndFailsWithoutTheSource) {
  // The variant adds object 10016 to a copy of the sample database, so that it shares an external
  // number with object 10.
  LoadSampleVariant("velmora_shared",
                    "INSERT INTO `obj` (`id`, `obj`) VALUES (10016, 'Twin of 10');");
  TStandIn target;
  TScratchDir logs;
  const auto result = RunCli(With(RunArgs(target, logs.Path(), "velmora_shared"), {"--check"}));
  EXPECT_EQ(result.ExitStatus, 0) << result.Stderr;
  EXPECT_EQ(CountContaining(ReadLogFile(logs.Path()).Entries,
                            "ПРОВЕРКА: ОБЪЕКТЫ 10, 10016 ИМЕЮТ ОДИН ВНЕШНИЙ НОМЕР 16"),
            1u);

  TScratchDir other_logs;
  // A database that does not exist makes the check end with status 1, and it still sends nothing
  // to the platform.
  EXPECT_EQ(
      RunCli(With(RunArgs(target, other_logs.Path(), "no_such_database"), {"--check"})).ExitStatus,
      1);
  EXPECT_TRUE(target.Journal().empty());
}

}  // namespace
