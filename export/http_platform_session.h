// THttpPlatformSession: the platform reached over HTTP, through the
// system's own HTTP session (TIdHTTP) with the run's request headers and
// Basic authentication. Threads as TPlatformSession says.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "export/platform_session.h"

class TIdHTTP;
namespace platform {
class TTlsTrust;
}

// The Accept value of an upload and of every later request of the run.
extern const char kUploadAcceptValue[];

// How the sessions of a run are set up.
struct THttpSessionSetup {
  std::string User;
  std::string Password;
  // Replaces the session's read limit when given (0 waits without limit).
  std::optional<int32_t> ReadTimeoutMs;
  // The certificates "https" URLs are checked against (none: such URLs fail).
  std::shared_ptr<platform::TTlsTrust> Trust;
  // Kept connections (HTTP/1.1) instead of one per request (HTTP/1.0).
  bool KeepAlive = false;
};

class THttpPlatformSession : public TPlatformSession {
 public:
  explicit THttpPlatformSession(THttpSessionSetup setup);
  ~THttpPlatformSession() override;

  std::string PostJson(const std::string& url, const std::string& document) override;
  std::string PostUpload(const std::string& url, const std::string& body) override;
  std::string StatusLine() const override;
  void SetUploadAccept(bool on) override;
  bool UploadAccept() const override;
  std::unique_ptr<TPlatformSession> Twin() override;

  TIdHTTP& Http() { return *FHttp; }

 private:
  THttpSessionSetup FSetup;
  std::unique_ptr<TIdHTTP> FHttp;
};
