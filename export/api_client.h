// TApiClient: the run's client of the target platform's REST interface. It
// posts JSON documents to paths under the base URL through the run's
// platform session (platform_session.h) and tells every exchange through the
// run's report-line operation. Texts are Windows-1251 on this side and UTF-8
// on the wire.
// Belongs to one run; each client is used by one thread at a time: the
// run's own on the run's thread, its twins (Twin) each on the thread of the
// object slot that holds it. Twins share nothing with it but the cookie store.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "export/platform_session.h"

class TIdHTTP;
namespace platform {
class TTlsTrust;
}

class TApiClient {
 public:
  using TReport = std::function<void(const std::string&)>;

  // `base_url` ends in "/"; `report` is the run's ReportLine. Requests go
  // through `session`, or, when it is null, through the HTTP session that
  // SetupHttp makes.
  TApiClient(std::string base_url, std::string user, std::string password, TReport report,
             std::unique_ptr<TPlatformSession> session = nullptr);
  ~TApiClient();
  TApiClient(const TApiClient&) = delete;
  TApiClient& operator=(const TApiClient&) = delete;

  // Makes the HTTP session with the JSON request headers and Basic
  // authentication. `read_timeout_ms` replaces the session's read limit
  // when given (0 waits without limit). The JSON documents go out exactly as
  // reported: list bodies are not form-encoded. `trust` becomes the
  // session's secure transport for "https" base URLs (none: such URLs fail).
  // `keep_alive` keeps the session's connection between requests
  // (TIdHTTP::KeepConnections, HTTP/1.1); without it every request opens
  // a connection of its own (HTTP/1.0).
  void SetupHttp(std::optional<int32_t> read_timeout_ms = std::nullopt,
                 std::shared_ptr<platform::TTlsTrust> trust = nullptr, bool keep_alive = false);

  // A client of the same platform and account whose session is a twin of
  // this one's (platform_session.h); its report lines go to `report`.
  // Owned by the caller. Called on the thread that uses this client.
  std::unique_ptr<TApiClient> Twin(TReport report);

  // Posts `document` to base URL + `path` and returns the response body in
  // Windows-1251 (empty when it is not well-formed UTF-8). Reports the
  // request before sending and the status line and body after. Errors of
  // the session (an error status, a failed connection) are raised unchanged
  // after the request's "URI: " line.
  std::string CallApi(const std::string& path, const std::string& document);

  void Report(const std::string& line) const { FReport(line); }
  TPlatformSession& Session() { return *FSession; }
  // The HTTP session; only for a client set up with SetupHttp.
  TIdHTTP& Http();
  const std::string& BaseUrl() const { return FBaseUrl; }

 private:
  std::string FBaseUrl;
  std::string FUser;
  std::string FPassword;
  TReport FReport;
  std::unique_ptr<TPlatformSession> FSession;
};
