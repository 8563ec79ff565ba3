// TPlatformSession: the run's one way to the platform, a session that posts
// requests and gives back their answers. The run's requests go through a
// TApiClient (api_client.h) that tells each exchange in report lines; the
// session beneath it is the HTTP session (http_platform_session.h) in a real
// run and an in-memory platform in tests, so that a test can break any
// request of a run.
//
// A session is used by one thread at a time; its twins may be used on
// threads of their own.
#pragma once

#include <memory>
#include <string>

class TPlatformSession {
 public:
  virtual ~TPlatformSession() = default;

  // Posts the UTF-8 JSON `document` to `url`; returns the response body as
  // it came. Raises the HTTP client's EId exceptions (an error status: its
  // protocol exception) or EConvertError (a port in the URL that is not a
  // number).
  virtual std::string PostJson(const std::string& url, const std::string& document) = 0;
  // Posts the route-map upload's multipart body to `url`, with the upload's
  // content headers for this request only; raises as PostJson does.
  virtual std::string PostUpload(const std::string& url, const std::string& body) = 0;
  // The status line of the last answer ("" before the first one).
  virtual std::string StatusLine() const = 0;
  // Whether the requests carry the upload's Accept value from now on.
  virtual void SetUploadAccept(bool on) = 0;
  virtual bool UploadAccept() const = 0;
  // A session of the same platform and account, set up alike, keeping its
  // cookies in this one's store. Owned by the caller.
  virtual std::unique_ptr<TPlatformSession> Twin() = 0;
};
