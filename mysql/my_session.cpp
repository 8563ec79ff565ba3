// The connection phase and the command/response cycle of one session.
#include "mysql/my_session.h"

#include "mysql/auth_exchange.h"
#include "mysql/auth_switch.h"
#include "mysql/client_errors.h"
#include "mysql/end_of_data.h"
#include "mysql/packet_reader.h"
#include "mysql/password_scramble.h"

using mysql_client::EMySqlException;

namespace {

constexpr int kProtocolVersion = 10;
// The maximum packet size announced in both the SSL request and the login packet: 0x40000000 =
// 1073741824 bytes.
constexpr uint32_t kMaxPacketSize = 0x40000000;
constexpr uint32_t kFixedClientFlags =
    CLIENT_LONG_PASSWORD | CLIENT_LONG_FLAG | CLIENT_LOCAL_FILES | CLIENT_PROTOCOL_41 |
    CLIENT_TRANSACTIONS | CLIENT_SECURE_CONNECTION | CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
// Pins the combined value of the fixed flags, so adding or dropping one fails the build.
static_assert(kFixedClientFlags == 238213);
// Both the SSL request and the login packet send 33 when `CharsetOption` is "utf8", else 8.
constexpr uint8_t kCharsetDefault = 8;  // latin1; the character-set statement follows the login
constexpr uint8_t kCharsetUtf8 = 33;

// A NULL length-coded string (no value) becomes "".
std::string Text(std::optional<std::string_view> value) {
  return value ? std::string(*value) : std::string();
}

// Little-endian, e.g. the bytes 0x02 0x00 give 2. The caller checks that both bytes exist.
uint16_t Int16At(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) |
                               (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

// A reply of this single byte to the login asks for the pre-4.1 scramble.
constexpr uint8_t kOldPasswordRequest = 254;

// DECIMAL to INT24 and YEAR; a TIMESTAMP only in its 14- and 8-digit forms.
bool IsNumericColumn(uint8_t type, int32_t length) {
  // YEAR always counts as numeric. Past INT24 nothing does. Within the range, TIMESTAMP counts
  // only at display length 14 or 8.
  if (type == FIELD_TYPE_YEAR) return true;
  if (type > FIELD_TYPE_INT24) return false;
  return type != FIELD_TYPE_TIMESTAMP || length == 14 || length == 8;
}

}  // namespace

TMySqlSession::~TMySqlSession() { Close(); }

void TMySqlSession::Connect(const std::string& host, const std::string& user,
                            const std::string& password, const std::string& database, int port,
                            uint32_t client_flags) {
  Host = host.empty() ? "localhost" : host;
  Port = port == 0 ? 3306 : port;
  Database = database;
  // `ConnectOnce` ORs `ClientFlags` into the flags it sends and adds `CLIENT_SSL` and
  // `CLIENT_PLUGIN_AUTH` to it. Restoring this value keeps the first attempt's bits out of the
  // second.
  const uint32_t previous_flags = ClientFlags;
  // The plain login packet first; announcing plugin logins only when the
  // server refuses it for the account's method.
  for (const bool plugin_login : {false, true}) {
    try {
      ConnectOnce(user, password, database, client_flags, plugin_login);
      return;
    } catch (const EMySqlException& error) {
      FNet.CloseVio();
      // A retry happens only after the plain attempt fails with 1251 and the greeting announced
      // plugin logins. Every other failure, and any failure of the second attempt, is rethrown
      // after the socket is closed.
      if (plugin_login || error.Code() != mysql_client::ER_NOT_SUPPORTED_AUTH_MODE ||
          !ServerHasPluginAuth()) {
        throw;
      }
      ClientFlags = previous_flags;
    } catch (...) {
      FNet.CloseVio();
      throw;
    }
  }
}

void TMySqlSession::ConnectOnce(const std::string& user, const std::string& password,
                                const std::string& database, uint32_t client_flags,
                                bool plugin_login) {
  // Each attempt starts from autocommit, before any greeting has reported a status.
  ServerStatus = SERVER_STATUS_AUTOCOMMIT;
  std::unique_ptr<TMyVio> vio = MakeVio(Host, Port);
  vio->SetTimeout(ConnectTimeout);
  if (!vio->Connect()) {
    // 2003 fills "%s (%d)" with the host and the socket's error number. The socket's own text
    // becomes the detail.
    throw EMySqlException(mysql_client::CR_CONN_HOST_ERROR, vio->LastError(),
                          {Host, int64_t{vio->ConnectError()}});
  }
  FNet.SetVio(std::move(vio));
  // The greeting is packet 0 of a fresh sequence.
  FNet.ResetSequence();
  ReadGreeting();
  HostInfo = Host + " via TCP/IP";

  uint32_t flags = client_flags;
  if (flags & CLIENT_MULTI_STATEMENTS) flags |= CLIENT_MULTI_RESULTS;
  flags |= ClientFlags | kFixedClientFlags | CLIENT_CONNECT_WITH_DB;
  // Bits the server did not announce are removed. The line below then removes SSL, compression and
  // plugin login in every case; SSL returns only in `StartTlsIfAsked`, and plugin login only when
  // `plugin_login` is set.
  for (uint32_t bit : {CLIENT_COMPRESS, CLIENT_PROTOCOL_41, CLIENT_SSL}) {
    if (!(ServerCapabilities & bit)) flags &= ~bit;
  }
  // Uncompressed: a server told CLIENT_COMPRESS would switch to a framing
  // this client does not read. CLIENT_SSL only once TLS has started.
  flags &= ~(CLIENT_SSL | CLIENT_COMPRESS | CLIENT_PLUGIN_AUTH);
  ClientFlags = flags;
  // The SSL request announces what the login packet will: the server takes
  // the plugin login from either.
  if (plugin_login) ClientFlags |= CLIENT_PLUGIN_AUTH;
  // Must run before the login packet, so that packet and every later one travel over TLS once it
  // has started.
  StartTlsIfAsked();

  if (plugin_login) {
    AuthenticateWithMethods(user, password, database);
  } else {
    // The plain path sends no method name. Its auth data comes from the greeting's scramble.
    SendLogin(user, SpecifiedAuthData(password), database, nullptr);
    Authenticate(password);
  }
}

std::string TMySqlSession::TlsVersion() const {
  return FNet.Vio() ? FNet.Vio()->TlsVersion() : std::string();
}

// The SSL request: the first 32 bytes of a 4.1 login packet with
// CLIENT_SSL, then TLS on the same connection.
void TMySqlSession::StartTlsIfAsked() {
  // Disabled never starts TLS, whatever the server offers. A server without TLS or without the 4.1
  // protocol is tolerated unless the mode requires TLS, in which case 2026 names the mode.
  if (Tls.Mode == TMySslMode::Disabled) return;
  if (!ServerOffersTls() || !(ServerCapabilities & CLIENT_PROTOCOL_41)) {
    if (!SslRequired(Tls.Mode)) return;
    throw EMySqlException(
        mysql_client::CR_SSL_CONNECTION_ERROR,
        "the server does not offer TLS (ssl mode " + std::string(SslModeName(Tls.Mode)) + ")");
  }
  ClientFlags |= CLIENT_SSL;
  FNet.NewPacket();
  FNet.WriteInt32(ClientFlags);
  FNet.WriteInt32(kMaxPacketSize);
  FNet.WriteByte(CharsetOption == "utf8" ? kCharsetUtf8 : kCharsetDefault);
  // 4 + 4 + 1 + 23 = 32 bytes, the same prefix the 4.1 login packet repeats over TLS, with
  // `ClientFlags` now including `CLIENT_SSL`.
  FNet.WriteZeros(23);
  FNet.Send();
  std::string cause;
  if (!FNet.Vio()->StartTls(Tls, cause)) {
    throw EMySqlException(mysql_client::CR_SSL_CONNECTION_ERROR, cause);
  }
}

// Which fields are read depends on the bytes left after the 8-byte scramble: 3 or more add the
// capabilities' low half, 18 or more add charset and status, 30 or more add the high half, the
// data length, and the scramble's second part. Fields not reached keep the zero or empty values
// set here.
void TMySqlSession::ReadGreeting() {
  TPacketReader in(FNet.ReadPacket());
  uint8_t protocol = in.ReadByte();
  if (protocol != kProtocolVersion) throw EMySqlException(mysql_client::CR_VERSION_ERROR);
  ServerVersion = std::string(in.ReadZString());
  ConnectionId = in.ReadInt32();
  Scramble = std::string(in.ReadBytes(8));
  LongScramble = false;
  ServerCapabilities = 0;
  size_t after_scramble = in.Remaining();
  if (after_scramble >= 3) {
    in.Skip(1);
    ServerCapabilities = in.ReadInt16();
  }
  if (after_scramble >= 18) {
    ServerCharset = in.ReadByte();
    ServerStatus = in.ReadInt16();
  }
  ServerCapabilitiesHigh = 0;
  GreetingMethod.clear();
  if (after_scramble >= 30) {
    ServerCapabilitiesHigh = in.ReadInt16();
    const uint8_t data_length = in.ReadByte();
    in.Skip(10);
    // Up to 12 more bytes. Only a full 12 marks `LongScramble`, making a 20-byte scramble.
    std::string_view rest = in.ReadBytes(std::min<size_t>(12, in.Remaining()));
    Scramble += rest;
    LongScramble = rest.size() == 12;
    if (ServerHasPluginAuth() && LongScramble) {
      // The scramble's second part is at least 13 bytes, its last one zero.
      const size_t tail = std::max<size_t>(13, data_length > 8 ? data_length - 8u : 0u) - 12;
      if (in.Remaining() >= tail) {
        in.Skip(tail);
        GreetingMethod = std::string(in.ReadZString());
      }
    }
  }
}

// For 4.1-style servers the data is length-prefixed: 0x14 (20) then the 20-byte token, or a lone
// zero byte (length 0) for an empty password. With only an 8-byte scramble, eight 'x' bytes and a
// zero byte are sent. Older servers get the old scramble unprefixed.
std::string TMySqlSession::SpecifiedAuthData(const std::string& password) const {
  if (ServerCapabilities & CLIENT_SECURE_CONNECTION) {
    if (password.empty()) return std::string(1, '\0');
    if (LongScramble) {
      TSha1Digest token = Scramble41(password, Scramble);
      return '\x14' + std::string(reinterpret_cast<const char*>(token.data()), 20);
    }
    return std::string("xxxxxxxx") + '\0';
  }
  if (!password.empty()) return ScrambleOld(password, Scramble);
  return std::string(1, '\0');
}

void TMySqlSession::SendLogin(const std::string& user, std::string_view auth,
                              const std::string& database, const std::string* method) {
  FNet.NewPacket();
  // The 4.1 layout opens with the same 32 bytes as the SSL request. The older layout has 2 bytes
  // of flags and 3 of packet size.
  if (ServerCapabilities & CLIENT_PROTOCOL_41) {
    FNet.WriteInt32(ClientFlags);
    FNet.WriteInt32(kMaxPacketSize);
    FNet.WriteByte(CharsetOption == "utf8" ? kCharsetUtf8 : kCharsetDefault);
    FNet.WriteZeros(23);
  } else {
    FNet.WriteInt16(static_cast<uint16_t>(ClientFlags));
    FNet.WriteInt24(kMaxPacketSize & 0xFFFF);
  }
  FNet.WriteZString(user);
  FNet.WriteBytes(auth);
  // The database goes only to servers announcing `CLIENT_CONNECT_WITH_DB`. The method name is
  // written only for a plugin login.
  if (ServerCapabilities & CLIENT_CONNECT_WITH_DB) FNet.WriteZString(database);
  if (method) FNet.WriteZString(*method);
  FNet.Send();
}

void TMySqlSession::Authenticate(const std::string& password) {
  std::string_view reply = FNet.ReadPacket();
  // Servers without `CLIENT_SECURE_CONNECTION` get no further exchange. Their first reply is taken
  // as is.
  if (!(ServerCapabilities & CLIENT_SECURE_CONNECTION)) return;
  if (reply.size() == 1 && static_cast<uint8_t>(reply[0]) == kOldPasswordRequest) {
    // The account has a pre-4.1 hash: the old scramble against the first 8 bytes.
    FNet.SendPayload(ScrambleOld(password, Scramble.substr(0, 8)));
    FNet.ReadPacket();
  } else if (reply.size() == 24 && reply[0] != 0) {
    std::string new_scramble;
    // A 24-byte reply not starting with zero starts the two-step exchange. It replaces the
    // scramble with the server's new one before sending the answer.
    std::string answer = TwoStepAnswer(reply, password, new_scramble);
    Scramble = new_scramble;
    FNet.SendPayload(answer);
    FNet.ReadPacket();
  }
  // Anything else counts as accepted.
}

// A login announcing plugin logins: the first answer with the method the
// greeting names (the native one when this client does not speak that),
// then the server's switches and further packets until its OK.
void TMySqlSession::AuthenticateWithMethods(const std::string& user, const std::string& password,
                                            const std::string& database) {
  // Counts the server's packets after the login packet. After 8 without an OK, the login ends with
  // 2012.
  constexpr int kMostRounds = 8;  // a server that never ends the login is refused
  TAuthExchange::TSettings settings;
  settings.Password = password;
  // Secure only when TLS actually started, since `TlsVersion` is empty for a plain session.
  settings.Secure = !TlsVersion().empty();
  settings.PinnedKeyPem = ServerPublicKeyPem;
  // Kept for an older switch request that arrives without a scramble.
  settings.GreetingScramble = Scramble;
  TAuthExchange exchange(std::move(settings));
  std::string method =
      TAuthExchange::Speaks(GreetingMethod) ? GreetingMethod : std::string("mysql_native_password");
  std::string first = exchange.Begin(method, Scramble);
  // `SendLogin` gives the first answer a single length byte, so it must stay small. An
  // RSA-encrypted password is as long as the key's modulus, e.g. 256 bytes for a 2048-bit key.
  if (first.size() > 250) {
    // An encrypted password does not fit the packet's length byte: the
    // native answer goes first and the server switches to its method.
    method = "mysql_native_password";
    first = exchange.Begin(method, Scramble);
  }
  // The length byte then the answer. `&method` appends the method's name after the database.
  SendLogin(user, static_cast<char>(first.size()) + first, database, &method);
  for (int round = 0; round < kMostRounds; ++round) {
    std::string_view reply = FNet.ReadPacket();
    if (reply.empty()) throw EMySqlException(mysql_client::CR_MALFORMED_PACKET);
    const auto kind = static_cast<uint8_t>(reply[0]);
    // A first byte of 0 is the OK that ends the login.
    if (kind == 0) return;
    if (kind == kAuthSwitchRequest) {
      const TAuthSwitch request = ReadAuthSwitch(reply);
      // The switch makes the requested method current in the exchange. Its answer goes as a bare
      // payload, with no length byte.
      FNet.SendPayload(exchange.Begin(request.Method, request.Data));
    } else if (kind == kAuthMoreData) {
      std::optional<std::string> answer = exchange.More(reply.substr(1));
      // nullopt, for the fast path's success, sends nothing and reads the next packet.
      if (answer) FNet.SendPayload(*answer);
    } else {
      throw EMySqlException(mysql_client::CR_MALFORMED_PACKET);
    }
  }
  throw EMySqlException(mysql_client::CR_SERVER_HANDSHAKE_ERR);
}

// The active result is detached first, so it does not keep reading from a closed session.
void TMySqlSession::Close() {
  if (FActiveResult) {
    FActiveResult->Detach();
    FActiveResult = nullptr;
  }
  // The quit command is sent at most once, and only over an open socket. A failure to send it is
  // ignored.
  if (!Closed && FNet.Vio()) {
    Closed = true;
    CommandState = csReady;
    try {
      FNet.ResetSequence();
      FNet.NewPacket();
      FNet.WriteByte(COM_QUIT);
      FNet.Send();
    } catch (const EMySqlException&) {
      // A broken connection cannot take the quit command; it closes anyway.
    }
  }
  // Buffers and socket are released in every case, so a second `Close`, or the destructor after
  // one, does nothing more.
  Closed = true;
  FNet.Clear();
  FNet.CloseVio();
}

// Raises 2006 without a socket. The read timeout is set before the 2014 check, and each command
// starts a fresh sequence at 0 with the previous command's affected rows and info cleared.
void TMySqlSession::StartCommand(uint8_t command, std::string_view payload) {
  if (!FNet.Vio()) throw EMySqlException(mysql_client::CR_SERVER_GONE_ERROR);
  FNet.Vio()->SetTimeout(ReadTimeout);
  if (CommandState != csReady) throw EMySqlException(mysql_client::CR_COMMANDS_OUT_OF_SYNC);
  AffectedRows = 0;
  Info.clear();
  FNet.ResetSequence();
  FNet.NewPacket();
  FNet.WriteByte(command);
  FNet.WriteBytes(payload);
  FNet.Send();
}

// The first length-coded value decides the reply: 0 is an OK packet, no value is a local-file
// request, any other number is the column count.
void TMySqlSession::ReadResponseHeader() {
  ServerStatus = SERVER_STATUS_AUTOCOMMIT;
  FieldCount = 0;
  FPendingFields.clear();
  std::string_view packet = FNet.ReadPacket();
  while (true) {
    TPacketReader in(packet);
    std::optional<uint64_t> n = in.ReadLengthCoded();
    if (n && *n == 0) {
      ReadOk(packet);
      return;
    }
    if (!n) {
      // Local-file request. The server names a file of its choosing; the
      // client never opens it and answers as for an empty file.
      FNet.SendPayload(std::string_view());
      packet = FNet.ReadPacket();
      continue;
    }
    if (!(ServerStatus & SERVER_STATUS_AUTOCOMMIT)) ServerStatus |= SERVER_STATUS_IN_TRANS;
    if (!in.AtEnd()) in.ReadLengthCoded();  // kept by the protocol, not used here
    ReadColumnDefinitions(*n);
    // `csHeaderRead` lets `UseResult` take the column definitions. Any other command raises 2014
    // until the rows are read.
    CommandState = csHeaderRead;
    Warnings = 0;
    return;
  }
}

// Skips the leading 0. Missing affected-rows or insert-id values become 0. The status is read for
// 4.1 or transactional servers, warnings only for 4.1, and the rest of the packet is the info
// text.
void TMySqlSession::ReadOk(std::string_view packet) {
  TPacketReader in(packet);
  in.ReadLengthCoded();
  AffectedRows = static_cast<int64_t>(in.ReadLengthCoded().value_or(0));
  InsertId = static_cast<int64_t>(in.ReadLengthCoded().value_or(0));
  if ((Protocol41() || (ServerCapabilities & CLIENT_TRANSACTIONS)) && in.Remaining() >= 2) {
    ServerStatus = in.ReadInt16();
  }
  if (Protocol41() && in.Remaining() >= 2) Warnings = in.ReadInt16();
  Info = std::string(in.ReadRest());
}

void TMySqlSession::ReadEndOfData(std::string_view packet) {
  // Warnings at bytes 1–2 and status at 3–4, each little-endian. A packet too short for a field
  // leaves its previous value.
  if (packet.size() >= 3) Warnings = Int16At(packet, 1);
  if (packet.size() >= 5) ServerStatus = Int16At(packet, 3);
}

void TMySqlSession::ReadColumnDefinitions(uint64_t count) {
  // Whole packets kept in memory: every definition is in before the first
  // row is asked for.
  std::vector<std::string> rows;
  while (true) {
    std::string_view packet = FNet.ReadPacket();
    if (IsEndOfData(packet, kEndAmongColumns)) {
      ReadEndOfData(packet);
      break;
    }
    rows.emplace_back(packet);
  }
  // A column count that differs from the header's number raises 2027. Parsing starts only after
  // the end-of-data packet.
  if (rows.size() != count) throw EMySqlException(mysql_client::CR_MALFORMED_PACKET);
  FPendingFields.reserve(rows.size());
  for (const std::string& row : rows) FPendingFields.push_back(ParseColumn(row));
  FieldCount = static_cast<int>(FPendingFields.size());
}

TMySqlFieldInfo TMySqlSession::ParseColumn(std::string_view packet) const {
  TPacketReader in(packet);
  TMySqlFieldInfo f;
  // 4.1 layout: catalog, database, table, original table, name and original name, then a fixed
  // block. That block holds charset (2 bytes), length (4), type (1), flags (2), and decimals (2
  // bytes, or 1 when only 1 remains).
  if (Protocol41()) {
    in.ReadLengthCodedString();  // catalog
    f.Database = Text(in.ReadLengthCodedString());
    f.Table = Text(in.ReadLengthCodedString());
    f.OrgTable = Text(in.ReadLengthCodedString());
    f.Name = Text(in.ReadLengthCodedString());
    f.OrgName = Text(in.ReadLengthCodedString());
    TPacketReader fixed(in.ReadLengthCodedString().value_or(std::string_view()));
    f.CharsetNr = static_cast<int16_t>(fixed.ReadInt16());
    f.Length = static_cast<int32_t>(fixed.ReadInt32());
    f.Type = fixed.ReadByte();
    f.Flags = fixed.ReadInt16();
    f.Decimals =
        static_cast<int16_t>(fixed.Remaining() >= 2 ? fixed.ReadInt16() : fixed.ReadByte());
  } else {
    // Older layout: table and name, then separate length-coded fields for a 3-byte length, the
    // type, and the flags. Flags are 2 bytes with `CLIENT_LONG_FLAG`, else 1, followed by the
    // decimals byte.
    f.Table = Text(in.ReadLengthCodedString());
    f.OrgTable = f.Table;
    f.Name = Text(in.ReadLengthCodedString());
    TPacketReader length(in.ReadLengthCodedString().value_or(std::string_view()));
    f.Length = static_cast<int32_t>(length.ReadInt24());
    TPacketReader type(in.ReadLengthCodedString().value_or(std::string_view()));
    f.Type = type.ReadByte();
    TPacketReader flags(in.ReadLengthCodedString().value_or(std::string_view()));
    if (ServerCapabilities & CLIENT_LONG_FLAG) {
      f.Flags = flags.ReadInt16();
    } else {
      f.Flags = flags.ReadByte();
    }
    f.Decimals = flags.ReadByte();
  }
  if (IsNumericColumn(f.Type, f.Length)) f.Flags |= NUM_FLAG;
  return f;
}

std::unique_ptr<TMySqlResultSet> TMySqlSession::UseResult() {
  // No columns, e.g. after an OK packet: nullptr, with no state check.
  if (FieldCount == 0) return nullptr;
  if (CommandState != csHeaderRead) {
    throw EMySqlException(mysql_client::CR_COMMANDS_OUT_OF_SYNC,
                          "mysql.status = " + std::to_string(CommandState));
  }
  // The column list moves into the result. The raw pointer lets `Close` detach it, and
  // `ResultFreed` clears it when the result is destroyed first.
  auto result = std::make_unique<TMySqlResultSet>(*this, std::move(FPendingFields));
  FPendingFields.clear();
  FieldCount = 0;
  CommandState = csReadingRows;
  FActiveResult = result.get();
  return result;
}

// Needs `csReady`, i.e. the previous result's rows fully read. Affected rows become -1. Returns -1
// with nothing read when no further result is announced, else 0 after reading its header.
int TMySqlSession::NextResult() {
  if (CommandState != csReady) {
    throw EMySqlException(mysql_client::CR_COMMANDS_OUT_OF_SYNC,
                          "mysql.status = " + std::to_string(CommandState));
  }
  AffectedRows = -1;
  if (!MoreResults()) return -1;
  ReadResponseHeader();
  return 0;
}

// True with `packet` holding a row. At end of data, warnings and status are recorded and the
// session returns to `csReady`, so the next command or `NextResult` may start.
bool TMySqlSession::ReadRowPacket(std::string_view& packet) {
  packet = FNet.ReadPacket();
  if (!IsEndOfData(packet, kEndAmongRows)) return true;
  ReadEndOfData(packet);
  CommandState = csReady;
  return false;
}

void TMySqlSession::ResultFreed(const TMySqlResultSet& result) {
  // Only the registered result clears the pointer. Freeing an older, detached one leaves it in
  // place.
  if (FActiveResult == &result) FActiveResult = nullptr;
}
