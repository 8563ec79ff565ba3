// The guard accounts made one after another or side by side on the object
// senders' slots: when one fails, no later one begins, the one already on
// its way still finishes, and every request sent is in the report, in team
// order, with the failure's line or error where one after another puts it.
#include "export/groups_guards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "export/api_client.h"
#include "export/object_senders.h"
#include "http/exceptions.h"
#include "platform/text_codec.h"

namespace {

using namespace std::chrono_literals;

// A platform that gives guard accounts ids, except that `failing` gets an
// answer without one (or its connection breaks), with `wait_for_next` only
// once the next guard's request has arrived: that one is then surely on its way.
struct TGuardPlatform {
  std::string Failing;
  bool Breaks = false;
  bool WaitForNext = false;
  std::mutex Mutex;
  std::condition_variable Arrived;
  std::vector<std::string> Logins;  // in arrival order

  std::string Post(const std::string& document) {
    const size_t at = document.find("\"login\":\"") + 9;
    const std::string login = document.substr(at, document.find('"', at) - at);
    std::unique_lock<std::mutex> lock(Mutex);
    Logins.push_back(login);
    Arrived.notify_all();
    if (login != Failing) return "{\"id\": " + std::to_string(500 + Logins.size()) + "}";
    if (WaitForNext) Arrived.wait_for(lock, 5s, [&] { return Logins.size() > 1; });
    if (Breaks) throw EIdReadTimeout();
    return "{\"success\": false}";
  }
};

class TGuardSession : public TPlatformSession {
 public:
  explicit TGuardSession(std::shared_ptr<TGuardPlatform> platform)
      : FPlatform(std::move(platform)) {}
  std::string PostJson(const std::string&, const std::string& document) override {
    return FPlatform->Post(document);
  }
  std::string PostUpload(const std::string&, const std::string&) override { return ""; }
  std::string StatusLine() const override { return "HTTP/1.0 200 OK"; }
  void SetUploadAccept(bool) override {}
  bool UploadAccept() const override { return false; }
  std::unique_ptr<TPlatformSession> Twin() override {
    return std::make_unique<TGuardSession>(FPlatform);
  }

 private:
  std::shared_ptr<TGuardPlatform> FPlatform;
};

// Where the first line containing `text` is in `lines` (lines.size(): none).
size_t Where(const std::vector<std::string>& lines, const std::string& text) {
  return static_cast<size_t>(
      std::find_if(lines.begin(), lines.end(),
                   [&](const std::string& line) { return line.find(text) != std::string::npos; }) -
      lines.begin());
}

}  // namespace

TEST(CreateGuards, AFailedGuardStopsTheLaterOnesAndLosesNoLineOfThoseOnTheirWay) {
  struct TCase {
    bool SideBySide;
    bool Breaks;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.SideBySide ? "side by side" : "one after another") +
                 (c.Breaks ? ", connection breaks" : ", no id"));
    auto platform = std::make_shared<TGuardPlatform>();
    platform->Failing = "gbr1";
    platform->Breaks = c.Breaks;
    platform->WaitForNext = c.SideBySide;
    std::vector<std::string> lines;
    TApiClient api(
        "http://platform.test/", "root", "pw",
        [&](const std::string& line) { lines.push_back(line); },
        std::make_unique<TGuardSession>(platform));
    std::unique_ptr<TObjectSenders> senders;
    if (c.SideBySide) {
      senders = std::make_unique<TObjectSenders>(
          2, [&](TApiClient::TReport report) { return api.Twin(std::move(report)); });
    }
    TPgrList teams(4);
    for (int i = 0; i < 4; ++i) {
      teams[i].Id = i + 1;
      teams[i].Name = "Team " + std::to_string(i + 1);
    }
    // No id: false; a break: raised (after the lines of the guards on their way).
    if (c.Breaks) {
      EXPECT_THROW(CreateGuards(api, teams, 200, nullptr, nullptr, senders.get()), EIdReadTimeout);
    } else {
      EXPECT_FALSE(CreateGuards(api, teams, 200, nullptr, nullptr, senders.get()));
    }

    // Guard 2 went out only beside guard 1; no guard began after the failure.
    const std::vector<std::string> sent =
        c.SideBySide ? std::vector<std::string>{"gbr1", "gbr2"} : std::vector<std::string>{"gbr1"};
    EXPECT_EQ(std::set<std::string>(platform->Logins.begin(), platform->Logins.end()),
              std::set<std::string>(sent.begin(), sent.end()));
    EXPECT_EQ(teams[1].GuardId != 0, c.SideBySide);
    EXPECT_EQ(teams[2].GuardId, 0);
    EXPECT_EQ(Where(lines, "gbr3"), lines.size());

    // Guard 1's lines, then its failure line, then guard 2's when it went out.
    const size_t first = Where(lines, "\"login\":\"gbr1\"");
    const size_t failure = Where(lines, platform::Utf8ToCp1251("ОШИБКА СОЗДАНИЯ ГБР: Team 1"));
    const size_t second = Where(lines, "\"login\":\"gbr2\"");
    ASSERT_LT(first, lines.size());
    if (!c.Breaks) {
      ASSERT_LT(failure, lines.size());
      EXPECT_EQ(failure, first + 5);  // request, status, blank, answer, blank
    }
    if (c.SideBySide) {
      ASSERT_LT(second, lines.size());
      EXPECT_GT(second, c.Breaks ? first : failure);
      EXPECT_EQ(lines.size(), second + 5);
    } else {
      EXPECT_EQ(second, lines.size());
      EXPECT_EQ(lines.size(), c.Breaks ? first + 1 : failure + 1);
    }
  }
}
