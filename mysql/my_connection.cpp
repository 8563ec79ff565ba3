// TMyConnection: settings, Connect and Disconnect over TMySQLConnection.
#include "mysql/my_connection.h"

#include "mysql/db_errors.h"
#include "mysql/mysql_connection.h"

// While connected the change is refused. Otherwise it is stored and takes effect at the next
// `Connect`.
void TMyConnectionOptions::SetCharset(const std::string& charset) {
  if (FOwner.Connected()) {
    throw EDatabaseError("Cannot perform this operation on an open connection");
  }
  FCharset = charset;
}

TMyConnection::TMyConnection() = default;

TMyConnection::~TMyConnection() { Disconnect(); }

// The protocol session is created on first use and kept across disconnects. The const readers test
// `FInternal` for null instead of calling this.
TMySQLConnection& TMyConnection::Internal() {
  if (!FInternal) FInternal = std::make_unique<TMySQLConnection>();
  return *FInternal;
}

// The value is compared first, so writing the current value keeps the session open. A different
// value closes it before storing, and the next `Connect` uses the new value.
void TMyConnection::SetServer(const std::string& value) {
  if (value != FServer) Disconnect();
  FServer = value;
}

void TMyConnection::SetPort(int32_t value) {
  if (value != FPort) Disconnect();
  FPort = value;
}

void TMyConnection::SetUsername(const std::string& value) {
  if (value != FUsername) Disconnect();
  FUsername = value;
}

void TMyConnection::SetPassword(const std::string& value) {
  if (value != FPassword) Disconnect();
  FPassword = value;
}

void TMyConnection::SetSslMode(TMySslMode value) {
  if (value != FTls.Mode) Disconnect();
  FTls.Mode = value;
}

void TMyConnection::SetSslCaFile(const std::string& value) {
  if (value != FTls.CaFile) Disconnect();
  FTls.CaFile = value;
}

void TMyConnection::SetServerPublicKeyFile(const std::string& value) {
  if (value != FServerPublicKeyFile) Disconnect();
  FServerPublicKeyFile = value;
}

std::string TMyConnection::TlsVersion() const {
  return Connected() ? FInternal->TlsVersion() : std::string();
}

bool TMyConnection::ServerOfferedTls() const { return FInternal && FInternal->ServerOfferedTls(); }

// The new name is stored before the server is asked, so if `SelectDatabase` raises, `Database()`
// already returns the new name. An empty name while connected is stored without telling the
// server.
void TMyConnection::SetDatabase(const std::string& value) {
  bool changed = value != FDatabase;
  FDatabase = value;
  if (changed && Connected() && !value.empty()) FInternal->SelectDatabase(value);
}

// Every setting is copied at each call, so changes made while disconnected apply to this session.
void TMyConnection::Connect() {
  if (Connected()) return;
  TMySQLConnectSettings settings;
  settings.Database = FDatabase;
  settings.ConnectionTimeout = FConnectionTimeout;
  settings.UseUnicode = FOptions.UseUnicode();
  settings.Charset = FOptions.Charset();
  settings.Port = FPort;
  settings.Username = FUsername;
  settings.Password = FPassword;
  settings.Server = FServer;
  settings.Tls = FTls;
  settings.ServerPublicKeyFile = FServerPublicKeyFile;
  Internal().Connect(settings);
}

void TMyConnection::Disconnect() {
  if (FInternal) FInternal->Disconnect();
}

// False before the first `Connect`, since no protocol session exists yet.
bool TMyConnection::Connected() const { return FInternal && FInternal->Connected(); }

std::string TMyConnection::ServerVersion() const {
  return Connected() ? FInternal->ServerVersion() : std::string();
}
