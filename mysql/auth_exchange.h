// TAuthExchange: the client's side of the login methods a server names in
// its greeting or switches a login to: mysql_native_password,
// mysql_old_password, client_ed25519, caching_sha2_password (fast path, and
// the full authentication over TLS or with the server's RSA key),
// sha256_password and mysql_clear_password (over TLS only). It computes
// each answer; the session sends them and reads the server's packets.
//
// One per login attempt, on the session's thread. Raises EMySqlException:
// 2059 for a method this client does not speak or that would put the
// password on the network in clear text, 2027 for method data too short,
// 2061 for an RSA key that cannot be read or used.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class TAuthExchange {
 public:
  struct TSettings {
    std::string Password;
    bool Secure = false;           // the session speaks TLS
    std::string PinnedKeyPem;      // the server's RSA public key, when pinned
    std::string GreetingScramble;  // for the older switch request without data
  };
  explicit TAuthExchange(TSettings settings);
  TAuthExchange(const TAuthExchange&) = delete;
  TAuthExchange& operator=(const TAuthExchange&) = delete;

  // True for the methods above.
  static bool Speaks(std::string_view method);

  // The first answer of `method` to the server's `data` (the greeting's
  // scramble, or the data of a switch request); it becomes the current method.
  std::string Begin(const std::string& method, std::string_view data);
  // The answer to a further packet of the current method (its bytes after
  // the leading 1): nullopt when nothing is to be sent and the server's next
  // packet follows.
  std::optional<std::string> More(std::string_view data);

 private:
  enum class TStage { Done, Sha2Fast, AwaitKey };
  std::string FullAuthentication();
  std::string Encrypted(std::string_view pem, bool pinned);

  TSettings FSettings;
  std::string FMethod;
  std::string FScramble;  // the current method's 20 bytes
  TStage FStage = TStage::Done;
};
