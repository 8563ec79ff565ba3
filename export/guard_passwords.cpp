// The guard passwords file: reading it, drawing new passwords, appending.
#include "export/guard_passwords.h"

#include <fcntl.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/text_codec.h"

namespace {

constexpr char kHeader[] = "login,password";
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kAlphabetSize = sizeof kAlphabet - 1;

std::string SystemError(const std::string& path, const char* what) {
  return path + ": " + what + " (" + std::strerror(errno) + ")";
}

// Writes every byte to `fd`; false on failure.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Makes the folder of `path` keep a file just created there.
void SyncFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

std::string TGuardPasswords::NewPassword() {
  std::string password;
  unsigned char bytes[64];
  while (password.size() < kPasswordLength) {
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
      throw EGuardPasswordsError("the random generator failed");
    }
    // Bytes beyond the last whole multiple of the alphabet are dropped, so
    // every character is equally likely.
    for (unsigned char b : bytes) {
      if (b >= 256 - 256 % kAlphabetSize) continue;
      password += kAlphabet[b % kAlphabetSize];
      if (password.size() == kPasswordLength) break;
    }
  }
  return password;
}

TGuardPasswords::TGuardPasswords(std::string path) : FPath(std::move(path)) {
  if (FPath.empty()) throw EGuardPasswordsError("--guard-passwords: the file name is empty");
  std::ifstream in(FPath, std::ios::binary);
  if (!in) {
    if (errno != ENOENT) throw EGuardPasswordsError(SystemError(FPath, "cannot be read"));
    Append(std::string(kHeader) + "\n");
    SyncFolder(FPath);
    return;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line == kHeader) continue;
    if (line.empty()) continue;
    const size_t comma = line.find(',');
    const std::string login = comma == std::string::npos ? std::string() : line.substr(0, comma);
    const std::string password =
        comma == std::string::npos ? std::string() : platform::Utf8ToCp1251(line.substr(comma + 1));
    if (login.empty() || password.empty()) {
      throw EGuardPasswordsError(FPath + ": line " + std::to_string(number) +
                                 " is not \"login,password\"");
    }
    FPasswords[login] = password;
  }
  if (in.bad()) throw EGuardPasswordsError(SystemError(FPath, "cannot be read"));
  in.close();
  // Readable by its owner only, also when it was made otherwise.
  if (::chmod(FPath.c_str(), 0600) != 0) {
    throw EGuardPasswordsError(SystemError(FPath, "cannot be made private"));
  }
}

void TGuardPasswords::Append(const std::string& utf8_line) {
  const int fd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) throw EGuardPasswordsError(SystemError(FPath, "cannot be written"));
  const bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, utf8_line) && ::fsync(fd) == 0;
  const std::string failure = ok ? std::string() : SystemError(FPath, "cannot be written");
  ::close(fd);
  if (!ok) throw EGuardPasswordsError(failure);
}

std::string TGuardPasswords::PasswordFor(const std::string& login) {
  if (auto it = FPasswords.find(login); it != FPasswords.end()) return it->second;
  const std::string password = NewPassword();
  Append(login + "," + password + "\n");
  FPasswords[login] = password;
  return password;
}
