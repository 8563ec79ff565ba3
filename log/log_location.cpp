// RunLogFolder and the log file's name: build tree or the user's state folder.
#include "log/log_location.h"

#include <iterator>
#include <string>

#include "log/log_folder.h"
#include "platform/date_time.h"
#include "platform/files.h"

namespace runlog {

namespace {

bool RunsFromBuildTree(const std::string& exe_dir) {
  return platform::FileExists(exe_dir + kBuildTreeMarker) && platform::MayWriteIn(exe_dir);
}

// The folder for this program's run logs, ending in a separator; a missing
// state folder is created, private to its owner.
std::string RunLogFolder() {
  const std::string exe_dir = platform::ExeDirectory();
  if (RunsFromBuildTree(exe_dir)) return exe_dir;
  const std::string folder = StateLogFolder();
  platform::CreatePrivateFolders(folder);
  return folder;
}

}  // namespace

std::string RunLogFileName(std::string folder) {
  if (folder.empty()) folder = RunLogFolder();
  if (!folder.empty() && !platform::EndsInSeparator(folder)) folder += platform::FolderSeparator();
  return folder + kRunLogPrefix +
         platform::FormatDateTime("dd_mm_yyy_hh-nn-ss", platform::NowParts()) + kRunLogExtension;
}

std::string FreeLogFileName(const std::string& preferred) {
  if (!platform::FileExists(preferred)) return preferred;
  const size_t extension = std::size(kRunLogExtension) - 1;
  const std::string stem = preferred.substr(0, preferred.size() - extension);
  for (int n = 2;; ++n) {
    const std::string name = stem + "_" + std::to_string(n) + kRunLogExtension;
    if (!platform::FileExists(name)) return name;
  }
}

std::string LogIncompleteNotice(const std::string& log_file, const std::string& reason) {
  return "The log file " + log_file + " cannot be written (" + reason +
         "): the record of this run is incomplete.";
}

}  // namespace runlog
