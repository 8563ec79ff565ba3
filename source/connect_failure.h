// What the reader says when the source cannot be reached, for the report
// line "НЕТ СОЕДИНЕНИЯ С БАЗОЙ ДАННЫХ: " + this text: the database's message
// on one line, then its error number and SQLSTATE in parentheses, e.g.
// "Access denied for user 'x'@'127.0.0.1' (using password: YES) (1045, 28000)",
// and for the common causes a hint the operator can act on (Windows-1251).
// Also the one-line description of how the open connection is protected.
// Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "mysql/ssl_mode.h"

struct TConnectContext {
  TMySslMode SslMode = TMySslMode::Disabled;
  std::string User;
  bool ServerOfferedTls = false;  // the greeting offered TLS
};

// `code` and `message` as EMyError carries them (a server's message begins
// with a line break and its SQLSTATE marker "#xxxxx"; a client's has none
// and gets HY000).
std::string ConnectFailureText(int32_t code, const std::string& message,
                               const TConnectContext& context);

// "encrypted, TLSv1.3, certificate and host name checked", "encrypted,
// TLSv1.2, certificate not checked", "not encrypted: the server offers no
// TLS" or "not encrypted: ssl mode disabled" (English, for the console).
std::string SecurityDescription(TMySslMode mode, const std::string& tls_version,
                                bool server_offered_tls);
