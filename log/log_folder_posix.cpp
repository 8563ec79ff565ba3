// StateLogFolder on POSIX: the user's XDG state folder.
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "log/log_folder.h"

namespace runlog {

namespace {

// The home folder: $HOME, else the user database's entry; empty when neither.
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') return home;
  std::vector<char> buf(16384);
  struct passwd entry;
  struct passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "";
}

}  // namespace

std::string StateLogFolder() {
  std::string state_home;
  // Relative values are invalid for the XDG variables and are ignored.
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/') {
    state_home = xdg;
  } else {
    const std::string home = HomeFolder();
    state_home = home.empty() ? std::string(".local/state") : home + "/.local/state";
  }
  if (state_home.back() != '/') state_home += '/';
  return state_home + "halvex-export/";
}

}  // namespace runlog
