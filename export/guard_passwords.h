// TGuardPasswords: the file of the guard accounts' own passwords
// (--guard-passwords FILE), read back by a resumed run. Its format, owned
// here: UTF-8 text, mode 0600, the header line "login,password", then one
// line "LOGIN,PASSWORD" per guard account, LOGIN being "gbr" and the team's
// id, PASSWORD everything after the first comma. A new password is kPasswordLength
// characters drawn by OpenSSL's RAND_bytes from the lower-case letters and
// digits (the alphabet of the fixed password, kFixedGuardPassword); its line
// is appended and synced to the disk before PasswordFor returns, so it is
// on record before the create-guard request that carries it leaves.
//
// One per run, used on the run's thread only. Raises EGuardPasswordsError.
#pragma once

#include <map>
#include <stdexcept>
#include <string>

// The password every guard account gets without the file.
inline constexpr const char* kFixedGuardPassword = "h8r2k5w9m3q";

class EGuardPasswordsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TGuardPasswords {
 public:
  static constexpr size_t kPasswordLength = 20;

  // Reads the file when it exists (its lines must follow the format above;
  // a broken one is refused, naming the line), else creates it with its
  // header; either way it is made readable by its owner only. Raises
  // EGuardPasswordsError naming the file.
  explicit TGuardPasswords(std::string path);
  TGuardPasswords(const TGuardPasswords&) = delete;
  TGuardPasswords& operator=(const TGuardPasswords&) = delete;

  // The password of `login` (ASCII): the one the file holds, else a new one
  // appended to the file and synced first. Windows-1251, as texts inside
  // the system are. Raises EGuardPasswordsError when the file cannot take it.
  std::string PasswordFor(const std::string& login);
  // How many logins the file holds.
  size_t Count() const { return FPasswords.size(); }
  const std::string& Path() const { return FPath; }

  // A fresh password as above (ASCII).
  static std::string NewPassword();

 private:
  void Append(const std::string& utf8_line);

  std::string FPath;
  std::map<std::string, std::string> FPasswords;  // login -> password (Windows-1251)
};
