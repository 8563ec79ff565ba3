// UTF-8 text and the UTF-16 of the Windows API: file names, the command
// line, the environment. On Windows the system keeps file names in
// std::string as UTF-8 and converts them here, at the call. Pure functions,
// any thread; Windows only.
#pragma once

#include <string>

namespace platform {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::wstring WideFromUtf8(const std::string& utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(const std::wstring& wide);

}  // namespace platform
