// Reading the private MariaDB's env file and loading SQL files into it.
#include "tests/support/mariadb_env.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testsupport {

namespace {

// The environment variable wins when set and non-empty; otherwise the file named at build time is
// read.
std::string EnvFilePath() {
  const char* path = std::getenv("HALVEX_MARIADB_ENV");
  return path && *path ? path : HALVEX_MARIADB_ENV_FILE;
}

}  // namespace

std::string ShellQuoted(const std::string& text) {
  std::string out = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen), so it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

TMariaDbEnv MariaDbEnv() { return MariaDbEnv(EnvFilePath()); }

TMariaDbEnv TlsMariaDbEnv() { return MariaDbEnv(HALVEX_MARIADB_TLS_ENV_FILE); }

// The CA file sits under the directory the TLS env file names.
std::string TlsMariaDbCaFile() { return TlsMariaDbEnv().Dir + "/tls/ca.pem"; }

TMariaDbEnv MariaDbEnv(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    throw std::runtime_error("private MariaDB not running: " + path +
                             " is missing (run the tests through ctest, or scripts/mariadb start)");
  }
  TMariaDbEnv env;
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    // Lines are split at the first '='; lines with none and unknown keys are skipped, and a key
    // given twice keeps its last value.
    if (eq == std::string::npos) continue;
    std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "MARIADB_HOST") env.Host = value;
    if (key == "MARIADB_PORT") env.Port = std::atoi(value.c_str());
    if (key == "MARIADB_SOCKET") env.Socket = value;
    if (key == "MARIADB_DIR") env.Dir = value;
  }
  // A port that atoi cannot read comes out as 0 and is refused here along with a missing host.
  if (env.Port <= 0 || env.Host.empty()) throw std::runtime_error(path + " names no host and port");
  return env;
}

void LoadSqlFile(const std::string& file, const std::string& db, const std::string& charset,
                 const std::string& dir) {
  // With no directory given, the one named in the default env file is used.
  const std::string server_dir = dir.empty() ? MariaDbEnv().Dir : dir;
  std::string command = ShellQuoted(HALVEX_MARIADB_SCRIPT) + " load " + ShellQuoted(file) + " " +
                        ShellQuoted(db) + " --dir " + ShellQuoted(server_dir) + " --charset " +
                        ShellQuoted(charset);
  // Any non-zero status, including a shell that could not run the script, raises.
  if (std::system(command.c_str()) != 0) {
    throw std::runtime_error("loading " + file + " into " + db + " failed");
  }
}

}  // namespace testsupport
