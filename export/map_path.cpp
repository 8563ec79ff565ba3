// Route-map path rules: the file-system path and the uploaded file name.
#include "export/map_path.h"

#include "platform/text_codec.h"
#include "source/json_escape.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The rule where drives are not native: "X:" becomes the folder "X".
[[maybe_unused]] std::string MapFileFolderPath(const std::string& map_file) {
  std::string path;
  path.reserve(map_file.size());
  size_t i = 0;
  if (map_file.size() >= 2 && IsAsciiLetter(map_file[0]) && map_file[1] == ':') {
    path += map_file[0];
    path += '/';
    i = 2;
  }
  for (; i < map_file.size(); ++i) {
    const char c = map_file[i];
    if (IsSeparator(c)) {
      if (path.empty() || path.back() != '/') path += '/';
    } else {
      path += c;
    }
  }
  return path;
}

// A path that names its place without the current folder: a root, a drive
// or a share.
bool Anchored(const std::string& path) {
  return (!path.empty() && IsSeparator(path[0])) ||
         (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':');
}

}  // namespace

std::string MapFileWindowsPath(const std::string& map_file) { return JsonUnescape(map_file); }

std::string MapFileSystemPath(const std::string& map_file, const std::string& maps_folder) {
#ifdef _WIN32
  const std::string path = platform::Cp1251ToUtf8(MapFileWindowsPath(map_file));
  const char separator = '\\';
#else
  const std::string path = MapFileFolderPath(map_file);
  const char separator = '/';
#endif
  if (maps_folder.empty() || Anchored(path)) return path;
  return maps_folder + (IsSeparator(maps_folder.back()) ? "" : std::string(1, separator)) + path;
}

std::string MapFileName(const std::string& map_file) {
  size_t at = map_file.find_last_of("\\:");
  return at == std::string::npos ? map_file : map_file.substr(at + 1);
}
