// StateLogFolder: the user's own folder for run logs, where a program that
// does not run from its build tree writes them (log_location.h tells the
// rule). log_folder_posix.cpp: $XDG_STATE_HOME/halvex-export/, else
// ~/.local/state/halvex-export/; log_folder_windows.cpp:
// %LOCALAPPDATA%\halvex-export\ (the profile's local application data).
// Any thread; nothing is raised.
#pragma once

#include <string>

namespace runlog {

// The folder, ending in a separator; not created here. Without the
// variables and the user database's or the system's answer, a folder below
// the current one.
std::string StateLogFolder();

}  // namespace runlog
