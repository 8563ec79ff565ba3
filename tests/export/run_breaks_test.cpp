// The run against the in-memory source and platform, broken at every
// request of a migration in every way a request can break (an error status,
// an answer that never comes, a refused connection, the process dying right
// after the state recorded the request or right after the platform carried
// it out), then resumed from the migration's state: the platform ends with
// what an unbroken run leaves, nothing made twice, and an object whose create
// may have been carried out is named instead of being sent again. One object
// at a time and eight side by side.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>

#include "export/ethread.h"
#include "export/migration_open.h"
#include "platform/text_codec.h"
#include "source/ext_id.h"
#include "tests/support/fake_platform.h"
#include "tests/support/fake_source.h"

namespace {

using testsupport::TBreak;
using testsupport::TFakePlatform;
using testsupport::TFakeSource;
namespace fs = std::filesystem;

// The migration's source: five objects, two teams (one with a negative id),
// one route map.
TFakeSource Source() {
  TFakeSource source;
  for (const int32_t id : {1, 2, 5, 10, 255}) {
    TObjectData object;
    object.Id = id;
    object.ExtId = MakeExtId(id);
    object.Name = "Object " + std::to_string(id);
    object.City = "Town";
    if (id == 10) object.MapFile = "maps\\\\a.png";
    source.Objects.push_back(object);
  }
  for (const int32_t id : {1, -2}) {
    TPgrData team;
    team.Id = id;
    team.Name = "Team " + std::to_string(id);
    source.TeamList.push_back(team);
  }
  source.TeamsOf = {{2, {-2}}, {5, {1, -2}}, {255, {1}}};
  return source;
}

struct TRunResult {
  TRunEnd End = TRunEnd::NotEnded;
  bool Died = false;
  std::vector<std::string> Lines;  // UTF-8
};

class RunBreaksTest : public ::testing::TestWithParam<int32_t> {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() /
           ("halvex_breaks_" + std::to_string(::getpid()) + "_" + std::to_string(GetParam()));
    fs::remove_all(FDir);
    fs::create_directories(FDir / "maps");
    std::ofstream(FDir / "maps" / "a.png", std::ios::binary) << "\x89PNG route";
  }
  void TearDown() override { fs::remove_all(FDir); }

  std::string Log(int n) const { return (FDir / ("Log_" + std::to_string(n) + ".log")).string(); }
  std::string StateFile() const { return StateFileNextTo(Log(0)); }

  TRunSettings Settings() const {
    TRunSettings settings;
    settings.Db.Host = "source.test";
    settings.Db.DBName = "velmora";
    settings.Url = TFakePlatform::kUrl;
    settings.User = "root";
    settings.Scode = "YDX";
    settings.Parallel = GetParam();
    settings.MapsFolder = FDir.string();
    return settings;
  }

  // One run of the migration on `platform`: a first run (`resume` false) or
  // a resume from the state file.
  TRunResult Run(TFakePlatform& platform, int log_number, bool resume) {
    TRunResult result;
    platform::TSyncQueue queue;
    queue.SetCallerRuns(true);
    TRunPorts ports{[](const TDBoptions&) { return std::make_unique<TFakeSource>(Source()); },
                    [&platform](const THttpSessionSetup&) { return platform.NewSession(); }};
    TExportThread* run_ptr = nullptr;
    auto run = std::make_unique<TExportThread>(
        queue, [&] { result.Lines.push_back(platform::Cp1251ToUtf8(run_ptr->GetLastLine())); },
        ports);
    run_ptr = run.get();
    run->SetSettings(Settings(), StateFile());
    run->SetLogFileName(Log(log_number));
    if (resume) run->SetResume(OpenMigrationOf(StateFile(), Settings()), Log(log_number - 1));
    run->Start();
    run->WaitFor();
    if (std::exception_ptr error = run->FatalError()) {
      try {
        std::rethrow_exception(error);
      } catch (const testsupport::TProcessDeath&) {
        result.Died = true;
      }
    }
    result.End = run->RunEnd();
    return result;
  }

  // Copies the state file as the process leaves it at the moment it dies.
  void TakeSnapshot() {
    for (const char* suffix : {"", "-wal"}) {
      const fs::path file = StateFile() + suffix;
      fs::remove(file.string() + ".dead");
      if (fs::exists(file)) fs::copy_file(file, file.string() + ".dead");
    }
  }
  void RestoreSnapshot() {
    for (const char* suffix : {"", "-wal"}) {
      const fs::path file = StateFile() + suffix;
      fs::remove(file);
      if (fs::exists(file.string() + ".dead")) fs::rename(file.string() + ".dead", file);
    }
  }

  fs::path FDir;
};

// What the platform holds, independent of the ids it handed out: per
// external number its create document, last card, guard logins and pictures.
std::map<int32_t, std::string> Holdings(const TFakePlatform::TContent& content) {
  std::map<int32_t, std::string> logins;
  for (const auto& [login, ids] : content.Guards) {
    for (const int32_t id : ids) logins[id] = login;
  }
  static const std::regex kPlatformId(R"(\b1[0-9]{3}\b)");
  std::map<int32_t, std::string> held;
  for (const auto& [id, object] : content.Objects) {
    std::string text = std::regex_replace(object.Create, kPlatformId, "ID") + " | ";
    if (!object.Cards.empty()) text += std::regex_replace(object.Cards.back(), kPlatformId, "ID");
    std::set<std::string> guards;
    for (const std::string& link : object.GuardLinks) {
      const nlohmann::json document = nlohmann::json::parse(link);
      for (const auto& guard : document.at("guardIds")) {
        guards.insert(logins.at(guard.get<int32_t>()));
      }
    }
    for (const std::string& login : guards) text += " " + login;
    text += " pictures " + std::to_string(object.Pictures.size());
    held[object.ExtId] = text;
  }
  return held;
}

TEST_P(RunBreaksTest, AMigrationBrokenAtAnyRequestAndResumedMakesNothingTwice) {
  TFakePlatform unbroken;
  ASSERT_EQ(Run(unbroken, 0, false).End, TRunEnd::Completed);
  const int64_t requests = unbroken.Requests();
  const auto expected = Holdings(unbroken.Content());
  ASSERT_EQ(expected.size(), 5u);

  const TBreak kinds[] = {TBreak::ErrorStatus, TBreak::NoAnswer, TBreak::Refused,
                          TBreak::DieBeforeSend, TBreak::DieAfterAnswer};
  for (int64_t at = 1; at <= requests; ++at) {
    for (const TBreak kind : kinds) {
      std::string where =
          "request " + std::to_string(at) + ", break " + std::to_string(static_cast<int>(kind));
      fs::remove(StateFile());
      TFakePlatform platform;
      platform.BreakAt(at, kind, [this] { TakeSnapshot(); });
      const TRunResult broken = Run(platform, 0, false);
      // Side by side the requests of several objects interleave: the one
      // broken is the one this run sent as number `at`.
      const std::string path = platform.Paths().at(static_cast<size_t>(at - 1));
      // An upload's failure is reported and the run goes on: the upload is
      // tried once, and not again by a resume.
      const bool upload = path == "restapi/pictures/upload/";
      where += " (" + path + ")";
      if (!upload) {
        ASSERT_NE(broken.End, TRunEnd::Completed) << where;
      }
      if (broken.Died) RestoreSnapshot();
      platform.Revive();

      const TFakePlatform::TContent before = platform.Content();
      TRunResult resumed;
      std::vector<std::string> uncertain;
      try {
        resumed = Run(platform, 1, true);
      } catch (const EStateError& error) {
        // Nothing to resume: the group was never confirmed. Nothing else was made.
        EXPECT_LE(before.Groups.size(), 1u) << where;
        EXPECT_TRUE(before.Objects.empty() && before.Guards.empty()) << where;
        continue;
      }
      const TFakePlatform::TContent after = platform.Content();
      const bool held = std::any_of(resumed.Lines.begin(), resumed.Lines.end(), [](auto& line) {
        return line.rfind("НЕТ ОТВЕТА НА СОЗДАНИЕ ГРУППЫ ГБР", 0) == 0 ||
               line.rfind("НЕТ ОТВЕТА НА СОЗДАНИЕ ГБР", 0) == 0;
      });
      EXPECT_LE(after.Groups.size(), 1u) << where;
      EXPECT_LE(after.GuardGroups.size(), 1u) << where;
      for (const auto& [login, ids] : after.Guards) EXPECT_EQ(ids.size(), 1u) << where << login;
      std::map<int32_t, int> copies;
      for (const auto& [id, object] : after.Objects) ++copies[object.ExtId];
      for (const auto& [ext_id, count] : copies)
        EXPECT_EQ(count, 1) << where << " extId " << ext_id;

      if (std::getenv("HALVEX_BREAKS_TRACE")) {
        for (const auto& line : resumed.Lines)
          std::fprintf(stderr, "  %s\n", line.substr(0, 150).c_str());
      }
      // A guard account or guard group that may exist stops the resume at
      // the guard step, named; nothing was sent after it.
      if (held) {
        EXPECT_EQ(resumed.End, TRunEnd::EndedEarly) << where;
        EXPECT_TRUE(after.Objects.empty()) << where;
        continue;
      }
      // What the resume could not finish, it names; the rest is as unbroken.
      const std::string failed_list = [&] {
        for (const std::string& line : resumed.Lines) {
          if (line.rfind("Список не экспортированных объектов: ", 0) == 0) return line;
        }
        return std::string();
      }();
      auto holdings = Holdings(after);
      auto expected_now = expected;
      if (upload) {
        for (auto* map : {&holdings, &expected_now}) {
          for (auto& [ext_id, text] : *map) text = text.substr(0, text.rfind(" pictures "));
        }
      }
      for (const auto& [ext_id, text] : expected_now) {
        const auto it = holdings.find(ext_id);
        if (it != holdings.end() && it->second == text) continue;
        EXPECT_NE(failed_list.find("/" + std::to_string(ext_id)), std::string::npos)
            << where << ": extId " << ext_id
            << " neither as unbroken nor named: " << (it == holdings.end() ? "missing" : it->second)
            << " | " << failed_list;
      }
      if (resumed.End == TRunEnd::Completed &&
          failed_list.size() == std::string("Список не экспортированных объектов: ").size()) {
        EXPECT_EQ(holdings, expected_now) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Parallel, RunBreaksTest, ::testing::Values(1, 8),
                         [](const auto& info) { return "Objects" + std::to_string(info.param); });

}  // namespace
