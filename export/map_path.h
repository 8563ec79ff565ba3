// Route-map paths: the `MapFile` text is a Windows path as the Halvex
// operators entered it, stored JSON-escaped (doubled backslashes, "\/" for
// "/"). This is how such a text reaches the local file system.
// Pure, callable from any thread.
#pragma once

#include <string>

// The path the file is looked up at. On Windows: the path the stored text
// stands for (MapFileWindowsPath), as UTF-8 for the file layer. Elsewhere:
// every backslash and slash is a separator and a run of separators counts
// as one; a leading drive letter "X:" becomes the folder "X" under the
// current directory ("D:\\maps\\a.png" is looked up as "D/maps/a.png"); a
// path without drive letter is relative to the current directory unless it
// starts with a separator. A path that is neither rooted nor on a drive is
// taken from `maps_folder` instead when one is given.
std::string MapFileSystemPath(const std::string& map_file, const std::string& maps_folder = {});

// The stored text as the Windows path it stands for, Windows-1251 like the
// text: the JSON escaping undone (stored D:\\maps\\a.png gives D:\maps\a.png,
// \\\\host\\share\\a.png the network path \\host\share\a.png); drive letters,
// network and relative paths are left to Windows.
std::string MapFileWindowsPath(const std::string& map_file);

// The file-name part as the upload names it: the text after the last
// backslash or colon, unchanged.
std::string MapFileName(const std::string& map_file);
