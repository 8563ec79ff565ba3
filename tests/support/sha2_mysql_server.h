// A scripted MySQL server for the SHA-256 login methods, which a MariaDB
// cannot be made to use: it plays one login of caching_sha2_password or
// sha256_password on an accepted connection (a step of TScriptedServer),
// optionally over TLS after the client's SSL request, and checks the
// client's answers with the published algorithms: the fast path's scramble
// against the stored SHA256(SHA256(password)), the full path's password in
// clear over TLS or RSA-OAEP-encrypted with its own key. A login packet
// without plugin logins gets error 1251 as from real servers (script a
// second connection for the client's next try); a wrong answer gets error
// 1045; then it answers the character-set statement and reads
// the quit.
//
// Made on the test's thread, played on the server's; Steps() tells what the
// client did.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tests/support/scripted_server.h"

namespace mysqltest {

struct TSha2Login {
  std::string Method = "caching_sha2_password";  // the account's method
  std::string GreetingMethod;                    // empty: the account's
  std::string Password = "sha2secret";
  bool OfferTls = false;
  bool Cached = true;  // caching_sha2: the fast path; false: the full one
};

class TSha2Server {
 public:
  explicit TSha2Server(TSha2Login login);
  ~TSha2Server();
  TSha2Server(const TSha2Server&) = delete;
  TSha2Server& operator=(const TSha2Server&) = delete;

  // Plays the login on `script`'s connection (each of several in turn).
  void Script(testsupport::TScript& script);
  // The server's RSA public key (PEM), to pin.
  const std::string& PublicKeyPem() const { return FPublicPem; }
  // What happened, in order: "tls", "fast ok", "full", "key sent",
  // "clear password ok", "rsa password ok", "switch", "1251", "refused: ...".
  std::vector<std::string> Steps() const;

 private:
  struct TState;
  std::shared_ptr<TState> FState;
  std::string FPublicPem;
};

}  // namespace mysqltest
