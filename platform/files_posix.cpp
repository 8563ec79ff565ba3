// File operations on POSIX: exclusive (flock) writing, private folders and
// path helpers.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace platform {

namespace {

// Builds "what 'path': reason" from errno, so each caller must leave errno from the failed call in
// place.
[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw EFileError(what + " '" + path + "': " + std::strerror(errno));
}

int LockOrClose(int fd, const std::string& path) {
  // Non-blocking: a file another holder has locked fails at once with EWOULDBLOCK instead of
  // waiting. The descriptor is closed so it does not leak, and errno is put back because close may
  // overwrite it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int saved = errno;
    ::close(fd);
    errno = saved;
    Fail("cannot lock", path);
  }
  return fd;
}

}  // namespace

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

TExclusiveFile TExclusiveFile::OpenExisting(const std::string& path) {
  // Without O_CREAT a missing file fails here rather than being made.
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", path);
  return TExclusiveFile(LockOrClose(fd, path));
}

TExclusiveFile TExclusiveFile::OpenPrivate(const std::string& path) {
  // The mode given here applies only to a file this call creates, and the umask may narrow it.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) Fail("cannot create", path);
  TExclusiveFile file(LockOrClose(fd, path));
  // Private to its owner whatever the umask: what is written may be secret.
  if (::fchmod(file.FFd, 0600) != 0) Fail("cannot make private", path);
  return file;
}

TExclusiveFile TExclusiveFile::Create(const std::string& path) {
  // Not O_TRUNC: the file is emptied only once the lock shows nobody holds it.
  TExclusiveFile file = OpenPrivate(path);
  if (::ftruncate(file.FFd, 0) != 0) Fail("cannot empty", path);
  return file;
}

int64_t TExclusiveFile::SeekToEnd() {
  const off_t end = ::lseek(FFd, 0, SEEK_END);
  if (end < 0) throw EFileError(std::string("seek: ") + std::strerror(errno));
  return end;
}

void TExclusiveFile::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // Loops over short writes; an interrupted call is retried, and a zero count is treated as a
    // failure so the loop cannot spin.
    ssize_t n = ::write(FFd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EFileError(std::string("write: ") + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

void TExclusiveFile::Truncate(int64_t size) {
  if (::ftruncate(FFd, static_cast<off_t>(size)) != 0) {
    throw EFileError(std::string("truncate: ") + std::strerror(errno));
  }
}

void TExclusiveFile::Sync() {
  if (::fsync(static_cast<int>(FFd)) != 0) {
    throw EFileError(std::string("fsync: ") + std::strerror(errno));
  }
}

void TExclusiveFile::Close() {
  if (FFd >= 0) {
    ::close(FFd);  // releases the lock
    // -1 marks the closed state, so a second Close, or the destructor after a move, does nothing.
    FFd = -1;
  }
}

std::string ReadWholeFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail("cannot open", path);
  struct stat st;
  // Directories and other non-regular files are refused; errno is set to EISDIR so the message
  // gives a reason.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    Fail("not a regular file", path);
  }
  std::string content;
  // The size is only a hint: reading goes on until read returns 0, so a file that grows meanwhile
  // is read to its end.
  content.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int saved = errno;
      ::close(fd);
      errno = saved;
      Fail("cannot read", path);
    }
    if (n == 0) break;
    content.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return content;
}

std::string ExeDirectory() {
  char buf[4096];
  // readlink writes no terminating null, hence the byte kept back and the length-based string;
  // failure falls back to "./".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? "./" : exe.substr(0, slash + 1);
}

bool EndsInSeparator(const std::string& path) { return !path.empty() && path.back() == '/'; }

char FolderSeparator() { return '/'; }

// Making entries in a folder needs both write and search permission.
bool MayWriteIn(const std::string& folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }

void CreatePrivateFolders(const std::string& folder) {
  // Starts past index 0 so an absolute path's root is not made; "a/b/c" runs mkdir on "a", "a/b"
  // and then "a/b/c". Folders that exist keep their modes, and every error is ignored.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    ::mkdir(folder.substr(0, slash).c_str(), 0700);
  }
  ::mkdir(folder.c_str(), 0700);
}

}  // namespace platform
