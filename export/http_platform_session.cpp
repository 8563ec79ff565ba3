// THttpPlatformSession: the run's request headers, the JSON post and the
// upload's post on the HTTP session.
#include "export/http_platform_session.h"

#include "http/session.h"
#include "http/stream.h"
#include "platform/scoped_restore.h"

const char kUploadAcceptValue[] = "application/json, text/javascript, */*; q=0.01";

namespace {

constexpr char kJsonAccept[] = "*/*";

}  // namespace

THttpPlatformSession::THttpPlatformSession(THttpSessionSetup setup)
    : FSetup(std::move(setup)), FHttp(std::make_unique<TIdHTTP>()) {
  FHttp->IOHandler = FSetup.Trust;
  FHttp->KeepConnections = FSetup.KeepAlive;
  // A JSON text with "=" in it must reach the target as it was reported,
  // not form-encoded from its first "=" on.
  FHttp->HTTPOptions.Exclude(hoForceEncodeParams);
  if (FSetup.ReadTimeoutMs) FHttp->ReadTimeout = *FSetup.ReadTimeoutMs;
  TIdHTTPRequest& request = FHttp->Request;
  request.UserAgent = "JAX-RS Marivon-client";
  request.ContentType = "application/json";
  request.Connection = "keep-alive";
  request.Accept = kJsonAccept;
  request.AcceptLanguage = "ru-ru,ru;q=0.8,en-us;q=0.6,en;q=0.4";
  request.BasicAuthentication = true;
  request.Username = FSetup.User;
  request.Password = FSetup.Password;
}

THttpPlatformSession::~THttpPlatformSession() = default;

std::string THttpPlatformSession::PostJson(const std::string& url, const std::string& document) {
  return FHttp->HttpPost(url, TIdStrings{document});
}

std::string THttpPlatformSession::PostUpload(const std::string& url, const std::string& body) {
  TIdHTTPRequest& request = FHttp->Request;
  // The run's JSON headers are in force again for the next request, however this one ends.
  const platform::TScopedRestore<std::string> json_content_type(request.ContentType);
  const platform::TScopedRestore<int32_t> json_content_length(request.ContentLength);
  request.ContentType = "multipart/form-data; boundary=MigrationPathMapBoundary";
  request.ContentLength = static_cast<int32_t>(body.size());
  return FHttp->HttpPost(url, TIdStream(body));
}

std::string THttpPlatformSession::StatusLine() const { return FHttp->StatusLine(); }

void THttpPlatformSession::SetUploadAccept(bool on) {
  FHttp->Request.Accept = on ? kUploadAcceptValue : kJsonAccept;
}

bool THttpPlatformSession::UploadAccept() const {
  return FHttp->Request.Accept == kUploadAcceptValue;
}

std::unique_ptr<TPlatformSession> THttpPlatformSession::Twin() {
  auto twin = std::make_unique<THttpPlatformSession>(FSetup);
  twin->FHttp->ShareCookiesOf(*FHttp);
  return twin;
}
