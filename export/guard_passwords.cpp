// The guard passwords file: reading it, drawing new passwords, appending.
#include "export/guard_passwords.h"

#include <openssl/rand.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/text_codec.h"

namespace {

constexpr char kHeader[] = "login,password";
constexpr char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
// Excludes the terminating NUL, so 36 characters.
constexpr size_t kAlphabetSize = sizeof kAlphabet - 1;

std::string SystemError(const std::string& path, const char* what) {
  return path + ": " + what + " (" + std::strerror(errno) + ")";
}

}  // namespace

// Draws 64 random bytes at a time from OpenSSL and maps each usable byte to one alphabet character
// until kPasswordLength are collected; throws EGuardPasswordsError if the generator fails.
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
      // 256 % 36 is 4, so bytes 252 to 255 are skipped and the remaining 252 split evenly, 7 per
      // character; byte 40 gives 40 % 36 = 4, 'e'.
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
    // A missing file is started with the header; any other open failure is an error.
    if (errno != ENOENT) throw EGuardPasswordsError(SystemError(FPath, "cannot be read"));
    Append(std::string(kHeader) + "\n");
    return;
  }
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // Drops a trailing CR so CRLF files parse the same.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1 && line == kHeader) continue;
    if (line.empty()) continue;
    const size_t comma = line.find(',');
    // Splits at the first comma, so a password may itself contain commas.
    const std::string login = comma == std::string::npos ? std::string() : line.substr(0, comma);
    const std::string password =
        comma == std::string::npos ? std::string() : platform::Utf8ToCp1251(line.substr(comma + 1));
    if (login.empty() || password.empty()) {
      throw EGuardPasswordsError(FPath + ": line " + std::to_string(number) +
                                 " is not \"login,password\"");
    }
    // A login repeated later in the file replaces the earlier password.
    FPasswords[login] = password;
  }
  if (in.bad()) throw EGuardPasswordsError(SystemError(FPath, "cannot be read"));
  in.close();
  // Opens for writing without writing anything, so an unwritable file fails here rather than at
  // the first guard.
  Append("");  // made private now, not only at its first new password
}

void TGuardPasswords::Append(const std::string& utf8_line) {
  try {
    // Readable by its owner only, also when it was made otherwise.
    platform::TExclusiveFile file = platform::TExclusiveFile::OpenPrivate(FPath);
    file.SeekToEnd();
    file.Write(utf8_line);
    file.Sync();
  } catch (const platform::EFileError& error) {
    throw EGuardPasswordsError(FPath + ": cannot be written (" + error.what() + ")");
  }
}

std::string TGuardPasswords::PasswordFor(const std::string& login) {
  if (auto it = FPasswords.find(login); it != FPasswords.end()) return it->second;
  const std::string password = NewPassword();
  // The line is appended and synced before it is cached or returned; if Append throws, nothing is
  // cached.
  Append(login + "," + password + "\n");
  FPasswords[login] = password;
  return password;
}
