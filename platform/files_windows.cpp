// File operations on Windows: UTF-16 names, files opened without sharing,
// owner-only access lists, and a bounded wait for network paths.
#include <windows.h>
// After windows.h:
#include <sddl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/files.h"
#include "platform/timed_call.h"
#include "platform/wide_text_windows.h"

namespace platform {

namespace {

// The errno counterpart of a Windows error, so that messages read as on POSIX.
int ErrnoFromWindows(DWORD error) {
  // Unlisted codes become EIO; sharing and lock violations become EWOULDBLOCK, the errno a held
  // flock gives on POSIX.
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EWOULDBLOCK;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    default:
      return EIO;
  }
}

[[noreturn]] void Fail(const std::string& what, const std::string& path, DWORD error) {
  throw EFileError(what + " '" + path + "': " + std::strerror(ErrnoFromWindows(error)));
}

[[noreturn]] void FailOn(const std::string& what, DWORD error) {
  throw EFileError(what + ": " + std::strerror(ErrnoFromWindows(error)));
}

// The HANDLE kept in the intptr_t field that holds a descriptor on POSIX.
HANDLE Handle(intptr_t fd) { return reinterpret_cast<HANDLE>(fd); }

// An access list that admits the process's user only (full control, handed
// down to what a folder holds), the counterpart of modes 0600 and 0700.
class TOwnerOnly {
 public:
  TOwnerOnly() {
    HANDLE token = nullptr;
    // Any failure here leaves FDescriptor null, and then Attributes() gives null.
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return;
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    // At least one byte, so the buffer exists even when the size query failed; the size check
    // below then skips the rest.
    std::unique_ptr<char[]> buffer(new char[size ? size : 1]);
    LPWSTR sid = nullptr;
    if (size && ::GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &sid)) {
      // SDDL: a protected list, taking no entries from the parent, with one allow entry of full
      // file access for this user, inherited by files and subfolders.
      const std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid) + L")";
      ::LocalFree(sid);
      ::ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                             &FDescriptor, nullptr);
    }
    ::CloseHandle(token);
  }
  ~TOwnerOnly() {
    // The string conversion allocates the descriptor with LocalAlloc, so LocalFree releases it.
    if (FDescriptor) ::LocalFree(FDescriptor);
  }
  TOwnerOnly(const TOwnerOnly&) = delete;
  TOwnerOnly& operator=(const TOwnerOnly&) = delete;

  // The attributes for a create call; null (the folder's own) when the
  // user could not be told.
  SECURITY_ATTRIBUTES* Attributes() {
    if (!FDescriptor) return nullptr;
    // Not inheritable by child processes; the structure is refilled on each call and is a member,
    // so the pointer lives only as long as this object.
    FAttributes = {sizeof FAttributes, FDescriptor, FALSE};
    return &FAttributes;
  }
  PSECURITY_DESCRIPTOR Descriptor() const { return FDescriptor; }

 private:
  PSECURITY_DESCRIPTOR FDescriptor = nullptr;
  SECURITY_ATTRIBUTES FAttributes{};
};

bool IsNetworkPath(const std::string& path) {
  // Two leading slashes of either kind mark a UNC path; the length check leaves a bare "\\" out.
  return path.size() > 2 && (path[0] == '\\' || path[0] == '/') &&
         (path[1] == '\\' || path[1] == '/');
}

bool IsRegularFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // Fails on a missing path just as on a directory.
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

bool FileExists(const std::string& path) {
  const std::wstring wide = WideFromUtf8(path);
  if (!IsNetworkPath(path)) return IsRegularFile(wide);
  // A share whose host does not answer would hold the run for as long as
  // the redirector waits.
  const std::optional<bool> found =
      CallWithin<bool>(kNetworkPathWait, [wide] { return IsRegularFile(wide); });
  // The name is captured by copy; an empty result, no answer within kNetworkPathWait, counts as no
  // file.
  return found.value_or(false);
}

TExclusiveFile TExclusiveFile::OpenExisting(const std::string& path) {
  // Share mode 0 admits no other open while the handle lives; a file open elsewhere fails with
  // ERROR_SHARING_VIOLATION, reported as "cannot lock".
  const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    Fail(error == ERROR_SHARING_VIOLATION ? "cannot lock" : "cannot open", path, error);
  }
  return TExclusiveFile(reinterpret_cast<intptr_t>(file));
}

TExclusiveFile TExclusiveFile::Create(const std::string& path) {
  TExclusiveFile held = OpenPrivate(path);
  // Emptied only after OpenPrivate holds it unshared; Truncate also leaves the file pointer at 0.
  held.Truncate(0);
  return held;
}

TExclusiveFile TExclusiveFile::OpenPrivate(const std::string& path) {
  TOwnerOnly owner_only;
  // OPEN_ALWAYS creates a missing file or opens an existing one; the owner-only attributes apply
  // only when it is created, and WRITE_DAC lets the list be set on an existing one below.
  const std::wstring wide = WideFromUtf8(path);
  // Not CREATE_ALWAYS: the file is emptied only once it is held unshared.
  const HANDLE file =
      ::CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE | WRITE_DAC, 0,
                    owner_only.Attributes(), OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    Fail(error == ERROR_SHARING_VIOLATION ? "cannot lock" : "cannot create", path, error);
  }
  // Held from here, so a failure below closes the handle through the destructor.
  TExclusiveFile held(reinterpret_cast<intptr_t>(file));
  // An existing file is made private too: what is written may be secret.
  if (owner_only.Descriptor() &&
      !::SetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, owner_only.Descriptor())) {
    Fail("cannot make private", path, ::GetLastError());
  }
  return held;
}

int64_t TExclusiveFile::SeekToEnd() {
  LARGE_INTEGER zero{}, end{};
  if (!::SetFilePointerEx(Handle(FFd), zero, &end, FILE_END)) FailOn("seek", ::GetLastError());
  return end.QuadPart;
}

void TExclusiveFile::Write(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    // WriteFile takes a DWORD length, so each call passes at most 1 << 30 bytes; a call that
    // writes nothing counts as a failure.
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!::WriteFile(Handle(FFd), bytes.data() + done, chunk, &written, nullptr) || written == 0) {
      FailOn("write", ::GetLastError());
    }
    done += written;
  }
}

void TExclusiveFile::Truncate(int64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = size;
  // Moves the pointer to size and ends the file there; the pointer stays at size for later writes.
  if (!::SetFilePointerEx(Handle(FFd), at, nullptr, FILE_BEGIN) || !::SetEndOfFile(Handle(FFd))) {
    FailOn("truncate", ::GetLastError());
  }
}

void TExclusiveFile::Sync() {
  if (!::FlushFileBuffers(Handle(FFd))) FailOn("flush", ::GetLastError());
}

void TExclusiveFile::Close() {
  if (FFd != -1) {
    ::CloseHandle(Handle(FFd));
    FFd = -1;
  }
}

std::string ReadWholeFile(const std::string& path) {
  // FILE_SHARE_READ admits other readers but fails while a TExclusiveFile holds the file unshared.
  const HANDLE file = ::CreateFileW(WideFromUtf8(path).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot open", path, ::GetLastError());
  // Closes the handle on every exit, thrown ones included.
  const std::unique_ptr<void, decltype(&::CloseHandle)> closer(file, &::CloseHandle);
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    throw EFileError("not a regular file '" + path + "': " + std::strerror(EISDIR));
  }
  std::string content;
  // The 64-bit size from its two halves, only as a hint: reading runs until ReadFile returns 0
  // bytes.
  content.reserve((static_cast<size_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
  char buf[65536];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(file, buf, sizeof buf, &n, nullptr))
      Fail("cannot read", path, ::GetLastError());
    if (n == 0) break;
    content.append(buf, n);
  }
  return content;
}

std::string ExeDirectory() {
  // 32768 wide characters; a result that fills the buffer counts as cut off and gives ".\\".
  std::wstring exe(32768, L'\0');
  const DWORD n = ::GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
  if (n == 0 || n >= exe.size()) return ".\\";
  exe.resize(n);
  const size_t slash = exe.find_last_of(L"\\/");
  return slash == std::wstring::npos ? ".\\" : Utf8FromWide(exe.substr(0, slash + 1));
}

bool EndsInSeparator(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

char FolderSeparator() { return '\\'; }

bool MayWriteIn(const std::string& folder) {
  // Looks only at the attributes: an existing folder without the read-only flag passes; access
  // lists are not consulted.
  const DWORD attributes = ::GetFileAttributesW(WideFromUtf8(folder).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_READONLY);
}

void CreatePrivateFolders(const std::string& folder) {
  TOwnerOnly owner_only;
  const std::wstring wide = WideFromUtf8(folder);
  // Each prefix that ends before a separator, past a drive or share root.
  for (size_t at = wide.find_first_of(L"\\/", 1); at != std::wstring::npos;
       at = wide.find_first_of(L"\\/", at + 1)) {
    // Skips a drive root: for "C:\a\b" the prefix "C:" is passed over, then "C:\a" and finally
    // "C:\a\b" are created. Existing folders keep their lists, and every error is ignored.
    if (at > 0 && wide[at - 1] == L':') continue;
    ::CreateDirectoryW(wide.substr(0, at).c_str(), owner_only.Attributes());
  }
  ::CreateDirectoryW(wide.c_str(), owner_only.Attributes());
}

}  // namespace platform
