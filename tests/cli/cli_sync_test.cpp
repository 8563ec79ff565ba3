// A migration kept up to date with --sync against the real MariaDB and the
// stand-in: the sample migrated whole, then the source changed in every way
// a sync tells apart. The plan sends nothing and names each change; the
// sync sends exactly what changed; a sync after a sync sends only the
// search; a sync that breaks is finished from its own log without a
// request twice; what does not fit is refused before anything is sent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/cli/cli_harness.h"

namespace {

using namespace clitest;  // the harness is what these tests speak

// Tests run side by side, each in a process of its own: a database each.
const std::string kSyncDb = "velmora_sync_" + std::to_string(::getpid());

// What a plan and a sync's end list for these changes, after their title.
const std::vector<std::string> kChangeLines = {
    "Количество новых объектов: 1",
    "Список новых объектов: 4/4",
    "Количество измененных карточек: 1",
    "Список объектов с измененной карточкой: 2/2",
    "Количество объектов с новыми связями с ГБР: 1",
    "Список объектов с новыми связями с ГБР: 3/3 (gbr2)",
    "Количество новых и измененных карт проезда: 1",
    "Список объектов с новой или измененной картой проезда: 255/597",
    "Количество новых ГБР: 0",
    "Список новых ГБР: ",
    kRule,
    "Количество объектов, требующих правки на платформе: 1",
    "Список объектов, требующих правки на платформе: 5/5 (название)",
    "Количество объектов, удаленных из источника: 1",
    "Список объектов, удаленных из источника: 10050/50",
    "Количество ГБР, отличающихся от отправленных: 1",
    "Список ГБР, отличающихся от отправленных: gbr5 (название)",
    kRule,
};

// The lines after the sync's title: from the third rule after `title` on.
std::vector<std::string> LinesAfter(const std::vector<std::string>& entries,
                                    const std::string& title) {
  const auto it = std::find(entries.begin(), entries.end(), title);
  if (it == entries.end() || entries.end() - it < 2) return {};
  return std::vector<std::string>(it + 2, entries.end());
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// A migrated copy of the sample with its own route-map folder, whose source
// and route map are then changed.
class CliSync : public ::testing::Test {
 protected:
  void SetUp() override {
    LoadSampleVariant(kSyncDb, "");
    std::filesystem::copy(TCliProcess::FixturesDir() + "/maps", maps / "maps");
    const auto migrated = RunCli(Args(first_logs));
    ASSERT_EQ(migrated.ExitStatus, 0) << migrated.Stderr;
    first_log = LogFileIn(first_logs.Path());
    migration_requests = target.Accepted().size();
  }

  std::vector<std::string> Args(const TScratchDir& logs) const {
    return With(RunArgs(target, logs.Path(), kSyncDb), {"--maps-folder", maps.Path()});
  }

  // The changes of testsupport::kSyncChanges, and a route map redrawn.
  void ChangeTheSource() {
    LoadSampleVariant(kSyncDb, testsupport::kSyncChanges);
    std::ofstream(maps / "maps/obj255.png", std::ios::binary) << "a redrawn map";
  }

  // The requests carried out since the migration, searches left out.
  std::vector<std::string> SinceMigration() const {
    const std::vector<std::string> accepted = target.Accepted();
    return std::vector<std::string>(accepted.begin() + static_cast<long>(migration_requests),
                                    accepted.end());
  }

  TStandIn target;
  TScratchDir maps, first_logs;
  std::string first_log;
  size_t migration_requests = 0;
};

// The five requests these changes need, in object order (2, 3, 4, ..., 255).
void ExpectTheChangesSent(const std::vector<std::string>& sent) {
  ASSERT_EQ(sent.size(), 5u);
  EXPECT_EQ(sent[0].rfind(R"(POST /restapi/objects/obj-card-save/ {"id":1001, )", 0), 0u)
      << sent[0];
  EXPECT_NE(sent[0].find(R"("Street": "ул. Новая 1")"), std::string::npos) << sent[0];
  EXPECT_EQ(sent[1],
            R"(POST /restapi/objects/obj-add-guards/ {"objectId": 1002, "guardIds": [301]})");
  EXPECT_EQ(
      sent[2].rfind(
          R"(POST /restapi/objects/create-standalone/ {"name":"Новый киоск", "extId": 4,)", 0),
      0u)
      << sent[2];
  EXPECT_EQ(sent[3].rfind(R"(POST /restapi/objects/obj-card-save/ {"id":1012, )", 0), 0u)
      << sent[3];
  EXPECT_EQ(sent[4].rfind("POST /restapi/pictures/upload/ base64:", 0), 0u) << sent[4];
}

TEST_F(CliSync, ThePlanNamesEachChangeTheSyncSendsOnlyThoseAndASecondSyncOnlySearches) {
  ChangeTheSource();
  const size_t journal_before = target.Journal().size();

  TScratchDir plan_logs;
  const auto plan = RunCli(With(Args(plan_logs), {"--sync", first_log, "--check"}));
  EXPECT_EQ(plan.ExitStatus, 0) << plan.Stderr;
  EXPECT_EQ(target.Journal().size(), journal_before)
      << "the plan sends nothing, not even the search";
  const auto plan_entries = EntriesAlsoPrinted(plan, plan_logs.Path());
  ASSERT_FALSE(plan_entries.empty());
  EXPECT_EQ(plan_entries[0], "ОБНОВЛЕНИЕ ПЛАТФОРМЫ ПО ЖУРНАЛУ: " + first_log);
  EXPECT_EQ(LinesAfter(plan_entries, "ПЛАН ОБНОВЛЕНИЯ ПЛАТФОРМЫ (НИЧЕГО НЕ ОТПРАВЛЕНО)"),
            kChangeLines);

  TScratchDir sync_logs;
  const auto sync = RunCli(With(Args(sync_logs), {"--sync", first_log}));
  EXPECT_EQ(sync.ExitStatus, 0) << sync.Stderr;
  ExpectTheChangesSent(SinceMigration());
  const auto entries = EntriesAlsoPrinted(sync, sync_logs.Path());
  EXPECT_EQ(LinesAfter(entries, "ОБНОВЛЕНИЕ ПЛАТФОРМЫ ЗАВЕРШЕНО"), kChangeLines);
  // The summary counts the objects selected now; the renamed one is not up to date.
  const auto summary = SummaryOf(entries);
  EXPECT_TRUE(Has(summary, "Полное количество объектов: 12"));
  EXPECT_TRUE(Has(summary, "Количество экспортированных объектов: 11"));
  EXPECT_TRUE(Has(summary, "Список не экспортированных объектов: 5/5"));

  // From the sync's own log: only the search goes out; the hand is still asked for.
  const size_t journal_after = target.Journal().size();
  TScratchDir again_logs;
  const auto again = RunCli(With(Args(again_logs), {"--sync", LogFileIn(sync_logs.Path())}));
  EXPECT_EQ(again.ExitStatus, 0) << again.Stderr;
  const std::vector<std::string> journal = target.Journal();
  ASSERT_EQ(journal.size(), journal_after + 1);
  EXPECT_EQ(journal.back().rfind("POST /restapi/objs-groups/search/ ", 0), 0u) << journal.back();
  const auto again_lines =
      LinesAfter(ReadLogFile(again_logs.Path()).Entries, "ОБНОВЛЕНИЕ ПЛАТФОРМЫ ЗАВЕРШЕНО");
  EXPECT_TRUE(Has(again_lines, "Количество новых объектов: 0"));
  EXPECT_TRUE(Has(again_lines, "Список объектов, требующих правки на платформе: 5/5 (название)"));
}

TEST_F(CliSync, ASyncBrokenAtItsSecondRequestIsFinishedFromItsOwnLogWithoutARequestTwice) {
  ChangeTheSource();
  target.Fail({"--fail-at", "2"});
  TScratchDir broken_logs;
  const auto broken = RunCli(With(Args(broken_logs), {"--sync", first_log}));
  EXPECT_EQ(broken.ExitStatus, 1);
  const std::string broken_log = LogFileIn(broken_logs.Path());
  EXPECT_NE(broken.Stderr.find("to finish this sync, run:"), std::string::npos) << broken.Stderr;
  EXPECT_NE(broken.Stderr.find(" --sync " + broken_log), std::string::npos) << broken.Stderr;
  EXPECT_TRUE(SinceMigration().empty());

  target.Fail({"--clear"});
  TScratchDir logs;
  const auto finished = RunCli(With(Args(logs), {"--sync", broken_log}));
  EXPECT_EQ(finished.ExitStatus, 0) << finished.Stderr;
  ExpectTheChangesSent(SinceMigration());
}

TEST_F(CliSync, GuardAccountsWithPasswordsOfTheirOwnAreNotTakenForChanged) {
  TStandIn own_target;
  TScratchDir logs, plan_logs;
  const std::string passwords = logs.Path() + "/guards.csv";
  // One password the operator gave, with what JSON escapes, and new ones.
  std::ofstream(passwords) << "login,password\ngbr1,q\"u\\o/t\te\x01d\n";
  const auto migrated =
      RunCli(With(With(RunArgs(own_target, logs.Path(), kSyncDb), {"--maps-folder", maps.Path()}),
                  {"--guard-passwords", passwords}));
  ASSERT_EQ(migrated.ExitStatus, 0) << migrated.Stderr;
  // The plan sends nothing: a passwords file it names is not even made.
  const std::string untouched = plan_logs.Path() + "/untouched.csv";
  const auto plan = RunCli(
      With(With(RunArgs(own_target, plan_logs.Path(), kSyncDb), {"--maps-folder", maps.Path()}),
           {"--sync", LogFileIn(logs.Path()), "--check", "--guard-passwords", untouched}));
  EXPECT_EQ(plan.ExitStatus, 0) << plan.Stderr;
  EXPECT_FALSE(std::filesystem::exists(untouched));
  const auto lines = LinesAfter(ReadLogFile(plan_logs.Path()).Entries,
                                "ПЛАН ОБНОВЛЕНИЯ ПЛАТФОРМЫ (НИЧЕГО НЕ ОТПРАВЛЕНО)");
  EXPECT_TRUE(Has(lines, "Количество ГБР, отличающихся от отправленных: 0"));
}

TEST_F(CliSync, WhatDoesNotFitIsRefusedBeforeAnyRequestAndObjectsOutsideTheListAreLeftAlone) {
  ChangeTheSource();
  // Another platform is another migration.
  TStandIn other;
  TScratchDir logs;
  const auto refused =
      RunCli(With(With(RunArgs(other, logs.Path(), kSyncDb), {"--maps-folder", maps.Path()}),
                  {"--sync", first_log}));
  EXPECT_EQ(refused.ExitStatus, 2);
  EXPECT_NE(refused.Stderr.find("cannot sync: "), std::string::npos) << refused.Stderr;
  EXPECT_NE(refused.Stderr.find("the state of another migration: platform "), std::string::npos)
      << refused.Stderr;
  EXPECT_TRUE(other.Journal().empty());

  // A narrower list: the objects outside it are named, not taken for gone.
  const size_t journal_before = target.Journal().size();
  TScratchDir plan_logs;
  const auto plan =
      RunCli(With(Args(plan_logs), {"--sync", first_log, "--check", "--objects", "1-300"}));
  EXPECT_EQ(plan.ExitStatus, 0) << plan.Stderr;
  const auto lines = LinesAfter(ReadLogFile(plan_logs.Path()).Entries,
                                "ПЛАН ОБНОВЛЕНИЯ ПЛАТФОРМЫ (НИЧЕГО НЕ ОТПРАВЛЕНО)");
  EXPECT_TRUE(Has(lines, "Количество объектов, удаленных из источника: 0"));
  EXPECT_TRUE(Has(lines, "Количество объектов вне списка объектов (не затронуты): 4"));
  EXPECT_TRUE(Has(
      lines, "Список объектов вне списка объектов: 1234/4660, 9998/39320, 10050/50, 12345/2345"));
  EXPECT_EQ(target.Journal().size(), journal_before);

  // A platform that lost the objects group: only the search goes out.
  RunCommand({"/usr/bin/python3", HALVEX_STANDIN, "reset", "--state", target.StateFile()},
             TCliProcess::FixturesDir());
  TScratchDir empty_logs;
  const auto no_group = RunCli(With(Args(empty_logs), {"--sync", first_log}));
  EXPECT_EQ(no_group.ExitStatus, 1);
  const std::vector<std::string> journal = target.Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].rfind("POST /restapi/objs-groups/search/ ", 0), 0u);
  EXPECT_EQ(ReadLogFile(empty_logs.Path()).Entries.back(),
            "ОШИБКА: НА ПЛАТФОРМЕ НЕТ ГРУППЫ Стационарные объекты");
}

}  // namespace
