// The file operations the system needs: existence, exclusive writing (held
// as an advisory flock on POSIX, opened without sharing on Windows, for as
// long as the file is open, so two writers never interleave), reading a
// whole file, private folders, and path helpers. files_posix.cpp and
// files_windows.cpp; on Windows names are UTF-8 (UTF-16 at the system).
// A TExclusiveFile belongs to one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

class EFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True when `path` names an existing regular file (not a directory). On
// Windows a network path (\\host\share\...) whose host does not
// answer within kNetworkPathWait counts as no file.
bool FileExists(const std::string& path);
inline constexpr int kNetworkPathWait = 10000;  // ms

class TExclusiveFile {
 public:
  // Opens an existing file for writing; raises EFileError when it does not
  // exist, cannot be opened, or another holder has it locked.
  static TExclusiveFile OpenExisting(const std::string& path);
  // Creates the file with mode 0600 (on Windows an access list that admits
  // its owner only), readable and writable by its owner only, whatever the
  // umask (an existing one is emptied once the lock is held and made private
  // too); raises EFileError on failure or when another holder has it locked.
  static TExclusiveFile Create(const std::string& path);
  // The same, but an existing file keeps what it holds (to be added to).
  static TExclusiveFile OpenPrivate(const std::string& path);

  TExclusiveFile(TExclusiveFile&& other) noexcept : FFd(other.FFd) { other.FFd = -1; }
  TExclusiveFile& operator=(TExclusiveFile&& other) noexcept {
    if (this != &other) {
      Close();
      FFd = other.FFd;
      other.FFd = -1;
    }
    return *this;
  }
  TExclusiveFile(const TExclusiveFile&) = delete;
  TExclusiveFile& operator=(const TExclusiveFile&) = delete;
  ~TExclusiveFile() { Close(); }

  // Moves to the end and gives the file's size there; raises EFileError.
  int64_t SeekToEnd();
  // Writes every byte or raises EFileError (some bytes may be written then).
  void Write(const std::string& bytes);
  // Cuts the file back to `size` bytes; raises EFileError.
  void Truncate(int64_t size);
  // What was written reaches the disk before it returns; raises EFileError.
  void Sync();
  void Close();

 private:
  explicit TExclusiveFile(intptr_t fd) : FFd(fd) {}
  intptr_t FFd = -1;  // a descriptor, or a HANDLE on Windows
};

// The whole content of a regular file; raises EFileError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// The folder of the running executable, ending in "/" (a backslash on Windows).
std::string ExeDirectory();

// True when `path` ends in a folder separator ("/", on Windows a backslash too).
bool EndsInSeparator(const std::string& path);
// The separator to put between a folder and a name: "/", on Windows a backslash.
char FolderSeparator();

// True when files may be made in the existing folder `folder`.
bool MayWriteIn(const std::string& folder);

// Creates `folder` and its missing parents, each private to its owner (mode
// 0700; on Windows an access list that admits the owner only). Failures are
// left for the first writer to meet; nothing is raised.
void CreatePrivateFolders(const std::string& folder);

}  // namespace platform
