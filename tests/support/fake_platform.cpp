// TFakePlatform: the requests of the platform's interface carried out in
// memory, and the breaks a test asks for.
#include "tests/support/fake_platform.h"

#include <nlohmann/json.hpp>

#include "http/exceptions.h"

namespace testsupport {

namespace {

// The same group name is returned by the group search and by group creation.
const std::string kGroupName = "Стационарные объекты";

}  // namespace

// Every session, twins included, posts into the same platform; only the upload-accept flag belongs
// to the session and the platform never reads it.
class TFakeSession : public TPlatformSession {
 public:
  explicit TFakeSession(TFakePlatform& platform) : FPlatform(platform) {}
  std::string PostJson(const std::string& url, const std::string& document) override {
    return FPlatform.Post(url, document, false);
  }
  std::string PostUpload(const std::string& url, const std::string& body) override {
    return FPlatform.Post(url, body, true);
  }
  std::string StatusLine() const override { return "HTTP/1.1 200 OK"; }
  void SetUploadAccept(bool on) override { FUploadAccept = on; }
  bool UploadAccept() const override { return FUploadAccept; }
  // The twin shares the platform, but its upload-accept flag starts false rather than copying this
  // session's.
  std::unique_ptr<TPlatformSession> Twin() override {
    return std::make_unique<TFakeSession>(FPlatform);
  }

 private:
  TFakePlatform& FPlatform;
  bool FUploadAccept = false;
};

// One break at a time: a second call replaces the number, the kind and the death callback.
void TFakePlatform::BreakAt(int64_t at, TBreak kind, std::function<void()> on_death) {
  std::lock_guard<std::mutex> lock(FMutex);
  FBreakAt = at;
  FBreak = kind;
  FOnDeath = std::move(on_death);
}

// The content, the request count and the paths stay, so numbering goes on from where the dead
// process left it.
void TFakePlatform::Revive() {
  std::lock_guard<std::mutex> lock(FMutex);
  FDead = false;
  FBreakAt = 0;
  FBreak = TBreak::None;
}

std::unique_ptr<TPlatformSession> TFakePlatform::NewSession() {
  return std::make_unique<TFakeSession>(*this);
}

TFakePlatform::TContent TFakePlatform::Content() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FContent;
}

int64_t TFakePlatform::Requests() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FRequests;
}

std::vector<std::string> TFakePlatform::Paths() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FPaths;
}

std::string TFakePlatform::Post(const std::string& url, const std::string& body, bool upload) {
  std::unique_lock<std::mutex> lock(FMutex);
  // After a death a request throws before it is counted or recorded.
  if (FDead) throw TProcessDeath{};
  // The path is whatever follows the first kUrl-length characters; the prefix itself is not
  // compared.
  const std::string path = url.substr(std::string(kUrl).size());
  // Counted before the break is chosen, so a broken request still takes its number: BreakAt(3,
  // ...) breaks the third post over all sessions.
  const int64_t number = ++FRequests;
  FPaths.push_back(path);
  const TBreak kind = number == FBreakAt ? FBreak : TBreak::None;
  switch (kind) {
    case TBreak::ErrorStatus:
      // ErrorStatus and Refused throw before Apply, so the platform's content is unchanged
      // although the request is counted and its path recorded.
      throw EIdHTTPProtocolException(500, "HTTP/1.1 500 Internal Server Error", "");
    case TBreak::Refused:
      throw EIdSocketError(10061);
    case TBreak::DieBeforeSend:
      FDead = true;
      // on_death runs with FMutex held, so it must not call Content(), Requests() or Paths() of
      // this platform.
      if (FOnDeath) FOnDeath();
      throw TProcessDeath{};
    case TBreak::NoAnswer:
      // The platform keeps the change even though the caller only sees a read timeout.
      Apply(path, body, upload);
      throw EIdReadTimeout();
    case TBreak::DieAfterAnswer:
      Apply(path, body, upload);
      FDead = true;
      if (FOnDeath) FOnDeath();
      throw TProcessDeath{};
    case TBreak::None:
      break;
  }
  return Apply(path, body, upload);
}

// Runs only from Post, under its lock.
std::string TFakePlatform::Apply(const std::string& path, const std::string& body, bool upload) {
  using nlohmann::json;
  if (upload) {
    // The object's id is the part after "objectId".
    const size_t at = body.find("name=\"objectId\"\r\n\r\n");
    // 19 is the length of the marker, so the number starts right after it and stoi stops at the
    // following "\r"; with no marker the id is 0, which Objects.at refuses.
    const int32_t id = at == std::string::npos ? 0 : std::stoi(body.substr(at + 19));
    FContent.Objects.at(id).Pictures.push_back(body);
    return R"({"success": true})";
  }
  // Every request other than an upload must be JSON, or parse throws.
  const json document = json::parse(body);
  if (path == "restapi/objs-groups/search/") {
    if (FContent.Groups.empty()) return R"({"success": true, "total": 0, "data": []})";
    // The search answers with the first group made only.
    return json{{"data", {{{"id", FContent.Groups.front()}, {"name", kGroupName}}}}}.dump();
  }
  // One counter serves groups, guard groups, guards and objects, and ids start at 1001; a search
  // returns before taking one, but an unknown path takes one before it throws.
  const int32_t id = ++FNextId;
  if (path == "restapi/objs-groups/create/") {
    FContent.Groups.push_back(id);
    return json{{"id", id}, {"name", kGroupName}}.dump();
  }
  if (path == "restapi/guards/create-guard-group/") {
    FContent.GuardGroups.push_back(id);
    return json{{"id", id}}.dump();
  }
  if (path == "restapi/guards/create-guard/") {
    // Accounts are kept per login, so creating the same login twice shows up as two ids.
    FContent.Guards[document.at("login").get<std::string>()].push_back(id);
    return json{{"id", id}}.dump();
  }
  if (path == "restapi/objects/create-standalone/") {
    TObject& object = FContent.Objects[id];
    object.ExtId = document.at("extId").get<int32_t>();
    object.Create = body;
    return json{{"id", id}, {"extId", object.ExtId}}.dump();
  }
  if (path == "restapi/objects/obj-card-save/") {
    // at() throws for an object the platform never created.
    FContent.Objects.at(document.at("id").get<int32_t>()).Cards.push_back(body);
    return R"({"success": true})";
  }
  if (path == "restapi/objects/obj-add-guards/") {
    FContent.Objects.at(document.at("objectId").get<int32_t>()).GuardLinks.push_back(body);
    return R"({"success": true})";
  }
  throw std::logic_error("fake platform: no such path " + path);
}

}  // namespace testsupport
