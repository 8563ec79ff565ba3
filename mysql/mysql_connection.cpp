// Opening and closing the protocol session of a connection, and the
// statement steps over the engine.
#include "mysql/mysql_connection.h"

#include <cctype>

#include "mysql/client_errors.h"
#include "mysql/db_errors.h"
#include "mysql/mysql_api.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/text_case.h"
#include "platform/text_codec.h"

namespace {

// Opens and closes one protocol session through the engine and wraps its statement calls, turning
// every failure the engine reports into EMyError. Connect sets the options, converts the
// credentials to UTF-8 when asked, connects, then parses the server version and sends the
// character-set statement; any failure along the way disconnects before it is rethrown. The
// statement steps share FSession and read the engine's last error after a failed call.
// RaiseLastError drops the session first for the codes IsFatalError lists, so Connected() is false
// afterwards. The flags ask for found rather than changed rows and for several statements in one
// query.
constexpr uint32_t kRequestedFlags = CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS;
constexpr int32_t kNoTimeout = 31536000;  // a year, in seconds

// The digits starting at `from`, stopping at the first non-digit: "5.7.33-log" from 2 gives "7".
// Empty when `from` is at or past the end.
std::string DigitRun(const std::string& text, size_t from) {
  size_t end = from;
  while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
  return from < text.size() ? text.substr(from, end - from) : std::string();
}

}  // namespace

// A packet out of order (1156), refused as too long (2020) or unreadable
// (2027) leaves the rest of the server's answer unread: the session cannot
// be kept in step, so it is dropped like a lost one.
bool IsFatalError(int code) {
  return code == 1053 || code == 1156 || code == 2003 || code == 2006 || code == 2013 ||
         code == 2020 || code == 2027;
}

TMySQLConnection::TMySQLConnection() : FEngine(TMySQLAPIDirect::Engine()) {}

TMySQLConnection::~TMySQLConnection() { Disconnect(); }

void TMySQLConnection::Connect(const TMySQLConnectSettings& settings) {
  if (FSession) return;
  FSession = FEngine.mysql_init();
  try {
    FEngine.mysql_options(*FSession, MYSQL_OPT_CONNECT_TIMEOUT, settings.ConnectionTimeout);
    bool utf8 = settings.UseUnicode || platform::SameText(settings.Charset, "utf8");
    std::string user = settings.Username, password = settings.Password;
    if (utf8) {
      FEngine.mysql_options(*FSession, MYSQL_SET_CHARSET_NAME, 0, "utf8");
      user = platform::Cp1251ToUtf8(user);
      password = platform::Cp1251ToUtf8(password);
    }
    // Only the text before the first comma names the host: "db1,db2" gives "db1". An empty name
    // falls back to "localhost".
    std::string host = settings.Server.substr(0, settings.Server.find(','));
    if (host.empty()) host = "localhost";
    FSession->Tls = settings.Tls;
    if (!settings.ServerPublicKeyFile.empty()) {
      try {
        FSession->ServerPublicKeyPem = platform::ReadWholeFile(settings.ServerPublicKeyFile);
      } catch (const platform::EFileError& error) {
        throw EMyError(mysql_client::CR_AUTH_PLUGIN_ERR, "Server public key " +
                                                             settings.ServerPublicKeyFile +
                                                             " cannot be read: " + error.what());
      }
    }
    // Reset before connecting and read back before any raise, so a failed connect still reports
    // whether its own greeting offered TLS.
    FServerOfferedTls = false;
    const bool connected =
        FEngine.mysql_real_connect(*FSession, host, user, password, settings.Database,
                                   settings.Port, std::string(), kRequestedFlags) != nullptr;
    FServerOfferedTls = FSession->ServerOffersTls();
    if (!connected) RaiseLastError();
    FServerVersion = FEngine.mysql_get_server_info(*FSession);
    ParseServerVersion();
    SendCharsetStatement(settings);
  } catch (...) {
    Disconnect();
    throw;
  }
}

// Only servers of 4.1 or newer know the statement; every result is dropped.
void TMySQLConnection::SendCharsetStatement(const TMySQLConnectSettings& settings) {
  // 4.0 skips the statement; 4.1 and 5.x or later send it.
  bool at_least_41 = FMajor > 4 || (FMajor == 4 && FMinor >= 1);
  if (!at_least_41) return;
  std::string statement;
  if (settings.UseUnicode) {
    statement = "SET NAMES utf8";
  } else if (!settings.Charset.empty()) {
    statement = "SET NAMES " + settings.Charset;
  }
  if (statement.empty()) return;
  // The result is freed and the further results read so that the command state is ready again
  // before the caller's first statement.
  Query(statement, settings.ConnectionTimeout);
  FreeResult(UseResult());
  SkipFurtherResults();
}

// "5.7.33-log" gives major 5 and minor 7, and the release run from index 4 is "33". "8.0" raises
// at the release check, because index 4 is past the end and the run is empty.
void TMySQLConnection::ParseServerVersion() {
  const std::string& v = FServerVersion;
  size_t dot = v.find('.');
  if (dot == std::string::npos) platform::TextToInt("");  // raises: no major number
  FMajor = platform::TextToInt(v.substr(0, dot));
  std::string minor = DigitRun(v, dot + 1);
  FMinor = platform::TextToInt(minor);
  platform::TextToInt(DigitRun(v, dot + 1 + minor.size() + 1));  // raises: no release number
}

std::string TMySQLConnection::TlsVersion() const {
  return FSession ? FSession->TlsVersion() : std::string();
}

void TMySQLConnection::Disconnect() {
  // mysql_close takes ownership of the session; the reset keeps FSession null on every path, so a
  // second call does nothing.
  if (FSession) FEngine.mysql_close(std::move(FSession));
  FSession.reset();
}

void TMySQLConnection::SelectDatabase(const std::string& database) {
  Check(FEngine.mysql_select_db(*FSession, database));
}

int64_t TMySQLConnection::Query(const std::string& text, int32_t timeout) {
  // The same limit is set for reads and writes before each query.
  int32_t seconds = timeout == 0 ? kNoTimeout : timeout;
  FEngine.mysql_options(*FSession, MYSQL_OPT_READ_TIMEOUT, seconds);
  FEngine.mysql_options(*FSession, MYSQL_OPT_WRITE_TIMEOUT, seconds);
  Check(FEngine.mysql_real_query(*FSession, text.data(), text.size()));
  return FEngine.mysql_affected_rows(*FSession);
}

std::unique_ptr<TMySqlResultSet> TMySQLConnection::UseResult() {
  std::unique_ptr<TMySqlResultSet> result = FEngine.mysql_use_result(*FSession);
  // Null with error code 0 is a response without columns, not a failure.
  if (!result && FEngine.mysql_errno(*FSession) != 0) RaiseLastError();
  return result;
}

const TMySqlBinds* TMySQLConnection::FetchRow(TMySqlResultSet& result) {
  const TMySqlBinds* row = FEngine.mysql_fetch_row(result);
  // Null with error code 0 means the last row was read.
  if (!row && FEngine.mysql_errno(*FSession) != 0) RaiseLastError();
  return row;
}

void TMySQLConnection::FreeResult(std::unique_ptr<TMySqlResultSet> result) {
  FEngine.mysql_free_result(std::move(result));
}

bool TMySQLConnection::NextResult() {
  if (!FEngine.mysql_more_results(*FSession)) return false;
  int rc = FEngine.mysql_next_result(*FSession);
  // A positive code is a failure; -1 means no further result, so false is returned.
  if (rc > 0) RaiseLastError();
  return rc == 0;
}

void TMySQLConnection::SkipFurtherResults() {
  while (NextResult()) FreeResult(UseResult());
}

// Code and text are taken before Disconnect, which frees the session they are read from.
void TMySQLConnection::RaiseLastError() {
  int code = FEngine.mysql_errno(*FSession);
  std::string message = FEngine.mysql_error(*FSession);
  if (IsFatalError(code)) Disconnect();
  throw EMyError(code, message);
}
