// TDBoptions: the source connection settings and the object filter. The
// window (or the console runner) owns one and fills it before a run starts;
// the run and the reader only read it, through a pointer, for the run's life.
// The fields after ObjectList protect the connection (ssl_mode.h).
#pragma once

#include <cstdint>
#include <string>

#include "mysql/ssl_mode.h"

struct TDBoptions {
  std::string DBName;
  std::string User;
  std::string Password;
  std::string Charset;  // always "cp1251"
  std::string Host;
  int32_t Port = 0;
  std::string ObjectList;
  // TLS whenever the server offers it, unless the operator says otherwise.
  TMySslMode SslMode = TMySslMode::Preferred;
  std::string CaFile{};               // PEM; empty: the system's store
  std::string ServerPublicKeyFile{};  // PEM RSA key of the server; empty: asked of it
};
