// TApiClient: SetupHttp and CallApi, the run's JSON calls to the target.
#include "export/api_client.h"

#include "export/http_platform_session.h"
#include "platform/text_codec.h"

TApiClient::TApiClient(std::string base_url, std::string user, std::string password, TReport report,
                       std::unique_ptr<TPlatformSession> session)
    : FBaseUrl(std::move(base_url)),
      FUser(std::move(user)),
      FPassword(std::move(password)),
      FReport(std::move(report)),
      FSession(std::move(session)) {}

TApiClient::~TApiClient() = default;

void TApiClient::SetupHttp(std::optional<int32_t> read_timeout_ms,
                           std::shared_ptr<platform::TTlsTrust> trust, bool keep_alive) {
  FSession = std::make_unique<THttpPlatformSession>(
      THttpSessionSetup{FUser, FPassword, read_timeout_ms, std::move(trust), keep_alive});
}

TIdHTTP& TApiClient::Http() { return dynamic_cast<THttpPlatformSession&>(*FSession).Http(); }

std::unique_ptr<TApiClient> TApiClient::Twin(TReport report) {
  return std::make_unique<TApiClient>(FBaseUrl, FUser, FPassword, std::move(report),
                                      FSession->Twin());
}

std::string TApiClient::CallApi(const std::string& path, const std::string& document) {
  Report("URI: " + path + "       PARAMS: " + document);
  const std::string raw = FSession->PostJson(FBaseUrl + path, platform::Cp1251ToUtf8(document));
  std::string response = platform::Utf8ToCp1251(raw);
  Report("RESPONSE TEXT: " + FSession->StatusLine());
  Report(" ");
  Report(response);
  Report(" ");
  return response;
}
