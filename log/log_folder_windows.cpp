// StateLogFolder on Windows: the user's local application data.
#include <windows.h>
// After windows.h:
#include <shlobj.h>

#include <cstdlib>

#include "log/log_folder.h"
#include "platform/files.h"
#include "platform/wide_text_windows.h"

namespace runlog {

namespace {

// %LOCALAPPDATA% when it holds an absolute path, else the known folder; ""
// when neither.
std::string LocalAppData() {
  if (const wchar_t* env = ::_wgetenv(L"LOCALAPPDATA");
      env != nullptr && env[0] != L'\0' && env[1] == L':') {
    return platform::Utf8FromWide(env);
  }
  PWSTR known = nullptr;
  std::string folder;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known) == S_OK) {
    folder = platform::Utf8FromWide(known);
  }
  ::CoTaskMemFree(known);
  return folder;
}

}  // namespace

std::string StateLogFolder() {
  std::string base = LocalAppData();
  if (!base.empty() && !platform::EndsInSeparator(base)) base += '\\';
  return base + "halvex-export\\";
}

}  // namespace runlog
