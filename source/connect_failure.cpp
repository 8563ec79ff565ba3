// The operator's line for a source that cannot be reached.
#include "source/connect_failure.h"

#include "mysql/client_errors.h"
#include "platform/text_codec.h"

namespace {

constexpr int32_t kAccessDenied = 1045;
constexpr int32_t kAccessDeniedNoPassword = 1698;  // unix_socket accounts over TCP
constexpr int32_t kSecureTransportRequired = 3159;

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// The hint for the common causes, in UTF-8; "" when none applies.
std::string Hint(int32_t code, const std::string& text, const TConnectContext& context) {
  // The checks run in this order, and the first that applies wins. The secure-transport check
  // matches on the message text whatever the code is, so a 1045 whose text names
  // require_secure_transport gets this hint and not the password one.
  const bool disabled = context.SslMode == TMySslMode::Disabled;
  if (code == kSecureTransportRequired || Contains(text, "require_secure_transport") ||
      Contains(text, "insecure transport")) {
    return "Сервер принимает только соединения с TLS (require_secure_transport): " +
           std::string(disabled ? "уберите --db-ssl-mode disabled."
                                : "настройте на нём сертификаты (ssl_cert, ssl_key).");
  }
  // A plain 1045 gets a hint only when the operator disabled TLS although the server's greeting
  // offered it; any other access denial gets none.
  if (code == kAccessDenied && disabled && context.ServerOfferedTls) {
    return "Учётная запись (REQUIRE SSL) или сервер (require_secure_transport) могут требовать "
           "TLS, а он отключён: уберите --db-ssl-mode disabled; иначе проверьте пароль.";
  }
  if (code == kAccessDeniedNoPassword) {
    return "Учётная запись " + context.User +
           " входит только через локальный сокет сервера (unix_socket), а не по сети: "
           "заведите для выгрузки учётную запись с паролем (CREATE USER ... IDENTIFIED BY ...; "
           "GRANT SELECT ON база.* TO ...).";
  }
  // The clear-text method is told apart by its name in the message, because it fails only for want
  // of TLS. Every other refused method gets the list of supported ones.
  if (code == mysql_client::ER_NOT_SUPPORTED_AUTH_MODE ||
      code == mysql_client::CR_AUTH_PLUGIN_CANNOT_LOAD) {
    if (Contains(text, "mysql_clear_password")) {
      return "Пароль открытым текстом передаётся только по TLS: задайте --db-ssl-mode required "
             "или verify-identity.";
    }
    return "Этот способ входа клиент не поддерживает; поддерживаются mysql_native_password, "
           "mysql_old_password, client_ed25519 (ed25519), caching_sha2_password, "
           "sha256_password и mysql_clear_password (только по TLS): переведите учётную запись "
           "на один из них (ALTER USER ... IDENTIFIED VIA ...).";
  }
  // Only these two texts of a TLS connection failure get a hint; any other falls through to the
  // empty result.
  if (code == mysql_client::CR_SSL_CONNECTION_ERROR) {
    if (Contains(text, "does not offer TLS")) {
      return "Сервер не предлагает TLS: настройте на нём сертификаты (ssl_cert, ssl_key) "
             "или задайте --db-ssl-mode preferred.";
    }
    if (Contains(text, "certificate verify failed")) {
      return "Сертификат сервера не прошёл проверку: укажите его центр сертификации в "
             "--db-ca-file и проверьте имя или адрес сервера в сертификате.";
    }
  }
  return std::string();
}

}  // namespace

std::string ConnectFailureText(int32_t code, const std::string& message,
                               const TConnectContext& context) {
  std::string text = message;
  // A server's message begins with a line break. Dropping it first puts the '#' of its SQLSTATE at
  // the front.
  if (text.rfind("\r\n", 0) == 0) text.erase(0, 2);
  std::string state = "HY000";
  // For example, "#28000Access denied..." gives state "28000" and the text "Access denied...".
  // Fewer than six characters keep HY000.
  if (text.size() >= 6 && text[0] == '#') {
    state = text.substr(1, 5);
    text.erase(0, 6);
  } else if (const size_t detail = text.find("\r\n"); detail != std::string::npos) {
    text.replace(detail, 2, ": ");  // a client's table text, then its detail
  }
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    // A CRLF pair becomes a single space: the '\r' is skipped here and the '\n' is replaced. A
    // lone '\r' or '\n' also becomes a space.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  line += " (" + std::to_string(code) + ", " + state + ")";
  // The hint matches on the text after the state is removed but before the breaks are folded.
  const std::string hint = Hint(code, text, context);
  // Only the hint is converted to Windows-1251. The database's message is kept as it was received.
  if (!hint.empty()) line += " " + platform::Utf8ToCp1251(hint);
  return line;
}

std::string SecurityDescription(TMySslMode mode, const std::string& tls_version,
                                bool server_offered_tls) {
  // A non-empty version means TLS is up. Disabled, Preferred and Required all read "certificate
  // not checked"; only the two verify modes say more.
  if (!tls_version.empty()) {
    const char* checked = mode == TMySslMode::VerifyIdentity ? "certificate and host name checked"
                          : mode == TMySslMode::VerifyCa     ? "certificate checked, host name not"
                                                             : "certificate not checked";
    return "encrypted, " + tls_version + ", " + checked;
  }
  if (mode == TMySslMode::Disabled) return "not encrypted: ssl mode disabled";
  return server_offered_tls ? "not encrypted" : "not encrypted: the server offers no TLS";
}
