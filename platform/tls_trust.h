// TTlsTrust: the certificates a run trusts for TLS: the system's store
// (system_trust.h; SSL_CERT_FILE and SSL_CERT_DIR are honoured) plus, when given, a PEM
// bundle of further certificates, or that bundle alone (SetCaFileAlone).
// It is loaded once, on first use or by Load(), and shared by every
// connection that uses it; the context always verifies the peer, and the
// connection decides what is checked (tcp_endpoint.h, TTlsVerify). It also keeps the newest TLS
// session of each server (host and port) that its connections learnt, so that a new connection to
// that server resumes it instead of a full handshake. Any thread may use it
// once loaded; Load and the sessions are locked.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

typedef struct ssl_ctx_st SSL_CTX;
typedef struct ssl_st SSL;
typedef struct ssl_session_st SSL_SESSION;

namespace platform {

// A trust store that cannot be loaded; the message names the file.
class ETlsTrustError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TTlsTrust {
 public:
  // `ca_file` empty: the system's store only.
  explicit TTlsTrust(std::string ca_file = std::string());
  ~TTlsTrust();
  TTlsTrust(const TTlsTrust&) = delete;
  TTlsTrust& operator=(const TTlsTrust&) = delete;

  // Loads the store unless loaded. Raises ETlsTrustError for a CA file that
  // cannot be read or holds no certificate, every time it is called.
  void Load();
  // The client context (TLS 1.2 or newer, peer verified); loads first.
  SSL_CTX* Context();

  // Session reuse, on by default; off, every connection makes a full
  // handshake (a store made for a single connection). Set before the first
  // connection.
  void SetSessionReuse(bool reuse) { FSessionReuse = reuse; }
  // On: a CA file, when given, is trusted alone and the system's store is
  // not loaded; off (the default), it adds to the system's store. Set
  // before Load().
  void SetCaFileAlone(bool alone) { FCaFileAlone = alone; }
  // Before the handshake of `ssl` (made from Context()) to the server
  // `peer` ("host:port"): offers the session kept for it, and has the
  // sessions that the server hands out on `ssl` kept for it. `peer` must
  // outlive `ssl`.
  void OfferSession(SSL* ssl, const std::string& peer);

 private:
  // The context's callback for a new session on a connection.
  static int KeepSession(SSL* ssl, SSL_SESSION* session);

  std::string FCaFile;
  std::mutex FMutex;
  SSL_CTX* FContext = nullptr;
  bool FSessionReuse = true;
  bool FCaFileAlone = false;
  std::mutex FSessionsMutex;
  std::map<std::string, SSL_SESSION*> FSessions;  // owned, one per peer
};

}  // namespace platform
