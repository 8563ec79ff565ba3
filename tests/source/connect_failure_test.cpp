// The operator's text for a source that cannot be reached: the message on
// one line with its number and SQLSTATE, the hints for the common causes,
// and the description of a connection's protection.
#include "source/connect_failure.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"

namespace {

// ConnectFailureText gives cp1251; converting it lets the expected texts, Russian hints included,
// be written in UTF-8.
std::string U(const std::string& cp1251) { return platform::Cp1251ToUtf8(cp1251); }

// The "\r\n#" prefix gives up its SQLSTATE, which moves after the number as "(1045, 28000)"; a
// message with no state gets HY000, and a "\r\n" inside a message becomes ": ".
TEST(ConnectFailure, TheMessageOnOneLineWithItsNumberStateAndHint) {
  struct TCase {
    int32_t Code;
    const char* Message;
    TMySslMode Mode;
    bool OfferedTls;
    const char* Expected;  // UTF-8; "..." stands for the rest of a hint
  } cases[] = {
      {1045, "\r\n#28000Access denied for user 'x'@'127.0.0.1' (using password: YES)",
       TMySslMode::Preferred, true,
       "Access denied for user 'x'@'127.0.0.1' (using password: YES) (1045, 28000)"},
      {1045, "\r\n#28000Access denied for user 'x'@'127.0.0.1' (using password: YES)",
       TMySslMode::Disabled, true,
       "Access denied for user 'x'@'127.0.0.1' (using password: YES) (1045, 28000) Учётная "
       "запись (REQUIRE SSL) или сервер (require_secure_transport) могут требовать TLS..."},
      {1698, "\r\n#28000Access denied for user 'root'@'localhost'", TMySslMode::Preferred, false,
       "Access denied for user 'root'@'localhost' (1698, 28000) Учётная запись x входит только "
       "через локальный сокет сервера (unix_socket)..."},
      {1251,
       "\r\n#08004Client does not support authentication protocol requested by server; consider "
       "upgrading MariaDB client",
       TMySslMode::Preferred, false,
       "Client does not support authentication protocol requested by server; consider upgrading "
       "MariaDB client (1251, 08004) Этот способ входа клиент не поддерживает..."},
      {2059,
       "Authentication plugin 'auth_gssapi_client' cannot be loaded: this client does not "
       "speak it",
       TMySslMode::Preferred, false,
       "Authentication plugin 'auth_gssapi_client' cannot be loaded: this client does not speak "
       "it (2059, HY000) Этот способ входа клиент не поддерживает..."},
      {2026, "SSL connection error\r\nthe server does not offer TLS (ssl mode required)",
       TMySslMode::Required, false,
       "SSL connection error: the server does not offer TLS (ssl mode required) (2026, HY000) "
       "Сервер не предлагает TLS..."},
      {2003,
       "Can't connect to MySQL server on '127.0.0.1' (10061)\r\nSocket error on connect. "
       "WSAGetLastError return 10061($274D)",
       TMySslMode::Preferred, false,
       "Can't connect to MySQL server on '127.0.0.1' (10061): Socket error on connect. "
       "WSAGetLastError return 10061($274D) (2003, HY000)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    TConnectContext context;
    context.SslMode = c.Mode;
    // The user name is what the 1698 hint puts in its text ("Учётная запись x ...").
    context.User = "x";
    context.ServerOfferedTls = c.OfferedTls;
    const std::string text = U(ConnectFailureText(c.Code, c.Message, context));
    std::string expected = c.Expected;
    // A trailing "..." means only the start is compared: for 2026 the text must begin with "Сервер
    // не предлагает TLS" and may go on after it.
    if (expected.size() > 3 && expected.compare(expected.size() - 3, 3, "...") == 0) {
      expected.resize(expected.size() - 3);
      EXPECT_EQ(text.substr(0, expected.size()), expected);
    } else {
      EXPECT_EQ(text, expected);
    }
    // Whatever the message, the text has no carriage return or line feed left.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
  }
}

// The arguments are mode, TLS version and whether the server offered TLS; unencrypted texts give
// the reason: Disabled with an offer reads "ssl mode disabled", and Preferred with no offer reads
// "the server offers no TLS".
TEST(ConnectFailure, TheDescriptionSaysWhetherAndHowTheConnectionIsProtected) {
  EXPECT_EQ(SecurityDescription(TMySslMode::Preferred, "TLSv1.3", true),
            "encrypted, TLSv1.3, certificate not checked");
  EXPECT_EQ(SecurityDescription(TMySslMode::VerifyCa, "TLSv1.2", true),
            "encrypted, TLSv1.2, certificate checked, host name not");
  EXPECT_EQ(SecurityDescription(TMySslMode::VerifyIdentity, "TLSv1.3", true),
            "encrypted, TLSv1.3, certificate and host name checked");
  EXPECT_EQ(SecurityDescription(TMySslMode::Preferred, "", false),
            "not encrypted: the server offers no TLS");
  EXPECT_EQ(SecurityDescription(TMySslMode::Disabled, "", true),
            "not encrypted: ssl mode disabled");
}

}  // namespace
