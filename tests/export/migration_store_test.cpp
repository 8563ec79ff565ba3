// The migration's state file: what a run writes reads back the same, one
// process holds a migration at a time, and files that are not a state of
// this migration are refused naming the file.
#include "export/migration_store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "export/migration_open.h"

namespace {

namespace fs = std::filesystem;

class MigrationStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("halvex_store_" + std::to_string(::getpid()));
    fs::remove_all(FDir);
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string File() const { return (FDir / "Log_1.state").string(); }
  static TMigrationSettings Settings() {
    TMigrationSettings settings;
    settings.Identity = {"db.test", 3306, "velmora", "root", "http://platform.test/", "root"};
    settings.ObjectList = "1-100";
    settings.ObjPrefix = 7;
    settings.Scode = "GGL";
    settings.ProgramVersion = "1.0";
    return settings;
  }

  fs::path FDir;
};

TEST_F(MigrationStoreTest, WhatARunWritesReadsBackAfterTheFileIsOpenedAgain) {
  {
    auto store = TMigrationStore::Create(File(), Settings());
    const int64_t run = store->BeginRun("export", "/logs/Log_1.log");
    // It holds the documents sent, guard passwords among them: its owner's only.
    for (const std::string& file : {File(), File() + "-wal"}) {
      EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write)
          << file;
    }
    store->ObjectsGroupSending();
    store->ObjectsGroupAnswered(100);
    store->GuardGroupSending();
    store->GuardGroupAnswered(200);
    store->GuardSending(-2, "{\"login\":\"gbr-2\"}");
    store->GuardAnswered(-2, 300);
    store->GuardSending(5, "{\"login\":\"gbr5\"}");  // no answer came
    store->CreateSending(10, 16, 0, "{\"extId\": 16}");
    store->CreateAnswered(10, 1000, "{\"id\": 1000, \"extId\": 16}");
    store->StepSending(10, TObjectStep::Card, "{card}");
    store->StepAnswered(10, TObjectStep::Card);
    store->StepSending(10, TObjectStep::Upload, "maps\\\\a.png", "ab12");
    store->CreateSending(11, 17, 1, "{\"extId\": 17}");  // no answer came
    store->CreateSending(12, 18, 2, "{\"extId\": 18}");
    store->CreateRefused(12);
    store->EndRun(run, "connection lost");
    EXPECT_GE(store->Syncs(), 6);  // every create and the run's end
  }
  auto store = TMigrationStore::Open(File());
  const TMigrationRecord record = store->Read();
  EXPECT_EQ(record.Settings.Identity, Settings().Identity);
  EXPECT_EQ(record.Settings.ObjectList, "1-100");
  EXPECT_EQ(record.Settings.ObjPrefix, 7);
  EXPECT_EQ(record.ObjectsGroupId, 100);
  EXPECT_EQ(record.GuardGroupId, 200);
  ASSERT_EQ(record.Guards.size(), 2u);
  EXPECT_EQ(record.Guards.at(-2).GuardId, 300);
  EXPECT_EQ(record.Guards.at(-2).State, TStepState::Answered);
  EXPECT_EQ(record.Guards.at(5).State, TStepState::Sent);
  const TStoredObject& done = record.Objects.at(10);
  EXPECT_EQ(done.Create, TStepState::Answered);
  EXPECT_EQ(done.PlatformId, 1000);
  EXPECT_EQ(done.CreateDocument, "{\"extId\": 16}");
  EXPECT_EQ(done.Card, TStepState::Answered);
  EXPECT_EQ(done.CardDocument, "{card}");
  EXPECT_EQ(done.Upload, TStepState::Sent);
  EXPECT_EQ(done.UploadDigest, "ab12");
  EXPECT_EQ(record.Objects.at(11).Create, TStepState::Sent);
  EXPECT_EQ(record.Objects.at(12).Create, TStepState::Refused);
  ASSERT_EQ(record.Runs.size(), 1u);
  EXPECT_EQ(record.Runs[0].HowEnded, "connection lost");
  EXPECT_EQ(record.Runs[0].LogFile, "/logs/Log_1.log");
}

TEST_F(MigrationStoreTest, SidesBySideWritesShareTheirSyncs) {
  auto store = TMigrationStore::Create(File(), Settings());
  const int64_t before = store->Syncs();
  std::vector<std::thread> slots;
  for (int32_t slot = 0; slot < 8; ++slot) {
    slots.emplace_back([&, slot] {
      for (int32_t i = 0; i < 50; ++i) {
        const int32_t id = slot * 1000 + i;
        store->CreateSending(id, id, id, "{}");
        store->CreateAnswered(id, id + 1, "{}");
      }
    });
  }
  for (std::thread& slot : slots) slot.join();
  EXPECT_EQ(store->Read().Objects.size(), 400u);
  EXPECT_LE(store->Syncs() - before, 400);
}

TEST_F(MigrationStoreTest, FilesThatAreNotThisMigrationsStateAreRefusedNamingTheFile) {
  auto held = TMigrationStore::Create(File(), Settings());
  const std::string text = (FDir / "notes.state").string();
  std::ofstream(text) << "shopping list, not a database, long enough to be looked at by SQLite";
  const std::string empty_db = (FDir / "other.state").string();
  std::ofstream(empty_db).close();
  const struct {
    std::string file;
    const char* why;
  } cases[] = {
      {File(), "another run of this migration is working with it"},
      {text, "not a state file of this program"},
      {(FDir / "missing.state").string(), "missing"},
      {empty_db, "not a state file of this program"},
  };
  for (const auto& c : cases) {
    try {
      TMigrationStore::Open(c.file);
      ADD_FAILURE() << c.file << " was opened";
    } catch (const EStateError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.rfind(c.file, 0), 0u) << message;
      EXPECT_NE(message.find(c.why), std::string::npos) << message;
    }
  }
  EXPECT_THROW(TMigrationStore::Create(File(), Settings()), EStateError);  // exists already
  EXPECT_THROW(TMigrationStore::Create("", Settings()), EStateError);      // no temporary file
  held.reset();

  TRunSettings other;
  other.Db.Host = "db.test";
  other.Db.Port = 3306;
  other.Db.DBName = "velmora";
  other.Db.User = "root";
  other.Url = "http://elsewhere.test/";
  other.User = "root";
  try {
    OpenMigrationOf(File(), other);
    ADD_FAILURE() << "another platform's run took the migration";
  } catch (const EStateError& error) {
    EXPECT_NE(std::string(error.what()).find("another migration: platform http://platform.test/"),
              std::string::npos)
        << error.what();
  }
}

}  // namespace
