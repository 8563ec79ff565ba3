// TFakePlatform: the Marivon platform in memory, for runs that tests break
// at any request. It keeps what the platform would hold (objects group, guard
// group, guard accounts, objects with their cards, guard links and pictures)
// and hands out sessions (TPlatformSession) that post into it. A test names
// one request by its number (1, 2, ... over all sessions) and how it breaks.
//
// Sessions may be used on threads of their own: the platform is locked.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/platform_session.h"

namespace testsupport {

// How the chosen request breaks.
enum class TBreak {
  None,
  ErrorStatus,     // answered "500": nothing done
  NoAnswer,        // carried out, the answer never comes (read timeout)
  Refused,         // the connection is refused: nothing done
  DieBeforeSend,   // the process dies once the request is recorded, before it leaves
  DieAfterAnswer,  // the process dies once the platform carried it out
};

// Raised where the process would have died; nothing of the run after it counts.
struct TProcessDeath {};

class TFakePlatform {
 public:
  // What the platform holds, in UTF-8 as it arrived.
  struct TObject {
    int32_t ExtId = 0;
    std::string Create;
    std::vector<std::string> Cards;
    std::vector<std::string> GuardLinks;
    std::vector<std::string> Pictures;  // multipart bodies
  };
  struct TContent {
    std::vector<int32_t> Groups;                         // objects groups made
    std::vector<int32_t> GuardGroups;                    // guard groups made
    std::map<std::string, std::vector<int32_t>> Guards;  // login -> accounts made
    std::map<int32_t, TObject> Objects;                  // by platform id
  };

  // The request numbered `at` (counting from 1 over every session) breaks
  // as `kind`; `on_death` runs when it dies (a test copies the state file).
  void BreakAt(int64_t at, TBreak kind, std::function<void()> on_death = {});
  // A new process: the platform answers again, with no break.
  void Revive();
  // The platform's base URL, which the run must be given.
  static constexpr char kUrl[] = "http://platform.test/";

  std::unique_ptr<TPlatformSession> NewSession();
  TContent Content() const;
  int64_t Requests() const;
  // The paths asked for, in order ("restapi/objects/create-standalone/", ...).
  std::vector<std::string> Paths() const;

 private:
  friend class TFakeSession;
  // Carries out one request; raises as the session would.
  std::string Post(const std::string& url, const std::string& body, bool upload);
  std::string Apply(const std::string& path, const std::string& body, bool upload);

  mutable std::mutex FMutex;
  TContent FContent;
  int64_t FRequests = 0;
  std::vector<std::string> FPaths;
  int64_t FBreakAt = 0;
  TBreak FBreak = TBreak::None;
  std::function<void()> FOnDeath;
  int32_t FNextId = 1000;
  bool FDead = false;  // after a death nothing more reaches the platform
};

}  // namespace testsupport
