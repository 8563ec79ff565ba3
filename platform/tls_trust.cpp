// The client TLS context and the certificates it trusts.
#include "platform/tls_trust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>

#include "platform/system_trust.h"

namespace platform {

namespace {

// Adds every certificate of a PEM file to `store`; raises when the file
// cannot be read or holds none.
void AddCaFile(X509_STORE* store, const std::string& path) {
  BIO* file = BIO_new_file(path.c_str(), "r");
  if (!file) {
    const int err = errno;
    ERR_clear_error();
    throw ETlsTrustError(path + ": cannot be read (" + std::strerror(err) + ")");
  }
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(file, nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  ERR_clear_error();  // the end of the file reads as an error
  BIO_free(file);
  if (added == 0) throw ETlsTrustError(path + ": holds no PEM certificate");
}

}  // namespace

TTlsTrust::TTlsTrust(std::string ca_file) : FCaFile(std::move(ca_file)) {}

namespace {

// The index of the SSL ex-data slot that names a connection's peer.
int PeerSlot() {
  static const int slot = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, nullptr);
  return slot;
}

}  // namespace

TTlsTrust::~TTlsTrust() {
  for (auto& [peer, session] : FSessions) SSL_SESSION_free(session);
  // A connection may outlive its trust store (the source's, made for one
  // handshake): the sessions it is handed later find no store to keep them.
  if (FContext) SSL_CTX_set_app_data(FContext, nullptr);
  if (FContext) SSL_CTX_free(FContext);
}

void TTlsTrust::Load() {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FContext) return;
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  if (!context) throw ETlsTrustError("TLS cannot be started");
  try {
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    // A server that closes without a TLS close alert ends the data like a
    // plain close would; the HTTP framing says whether anything is missing.
    SSL_CTX_set_options(context, SSL_OP_IGNORE_UNEXPECTED_EOF);
    if (FCaFile.empty() || !FCaFileAlone) AddSystemTrust(context);
    // The sessions the servers hand out come to KeepSession (after the
    // handshake, or with TLS 1.3 when their tickets arrive), not to
    // OpenSSL's own cache.
    SSL_CTX_set_app_data(context, this);
    SSL_CTX_set_session_cache_mode(context,
                                   SSL_SESS_CACHE_CLIENT | SSL_SESS_CACHE_NO_INTERNAL_STORE);
    SSL_CTX_sess_set_new_cb(context, &TTlsTrust::KeepSession);
    ERR_clear_error();  // a missing system folder is not an error here
    if (!FCaFile.empty()) AddCaFile(SSL_CTX_get_cert_store(context), FCaFile);
  } catch (...) {
    SSL_CTX_free(context);
    throw;
  }
  FContext = context;
}

SSL_CTX* TTlsTrust::Context() {
  Load();
  return FContext;
}

void TTlsTrust::OfferSession(SSL* ssl, const std::string& peer) {
  if (!FSessionReuse) return;
  SSL_set_ex_data(ssl, PeerSlot(), const_cast<std::string*>(&peer));
  std::lock_guard<std::mutex> lock(FSessionsMutex);
  auto kept = FSessions.find(peer);
  if (kept == FSessions.end()) return;
  // A copy of its own for each connection: a handshake writes into the
  // session it resumes, and connections side by side resume the same one.
  SSL_SESSION* copy = SSL_SESSION_dup(kept->second);
  if (!copy) return;
  SSL_set_session(ssl, copy);
  SSL_SESSION_free(copy);
}

int TTlsTrust::KeepSession(SSL* ssl, SSL_SESSION* session) {
  auto* trust = static_cast<TTlsTrust*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
  const auto* peer = static_cast<const std::string*>(SSL_get_ex_data(ssl, PeerSlot()));
  if (!trust || !peer || !SSL_SESSION_is_resumable(session)) return 0;
  // A copy: OpenSSL marks the connection's own session unusable when the
  // connection is dropped without a close alert, as ours are.
  SSL_SESSION* copy = SSL_SESSION_dup(session);
  if (!copy) return 0;
  std::lock_guard<std::mutex> lock(trust->FSessionsMutex);
  SSL_SESSION*& kept = trust->FSessions[*peer];
  if (kept) SSL_SESSION_free(kept);
  kept = copy;
  return 0;  // the callback took no reference of its own on `session`
}

}  // namespace platform
