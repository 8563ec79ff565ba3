// The shared TCP transport: resolve, connect, limits, polling receive,
// read-ahead buffer, and TLS over the same socket.
#include "platform/tcp_endpoint.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "platform/socket_error.h"
#include "platform/text_case.h"
#include "platform/timed_call.h"
#include "platform/tls_trust.h"

namespace platform {

namespace {

// Four dot-separated decimal numbers, each 0 to 255, as one address in host
// byte order; false for anything else.
bool ParseDottedQuad(const std::string& host, uint32_t& address) {
  int parts = 0;
  address = 0;
  size_t i = 0;
  while (i <= host.size()) {
    size_t end = host.find('.', i);
    if (end == std::string::npos) end = host.size();
    if (end == i || end - i > 3) return false;
    uint32_t value = 0;
    for (size_t k = i; k < end; ++k) {
      if (host[k] < '0' || host[k] > '9') return false;
      value = value * 10 + static_cast<uint32_t>(host[k] - '0');
    }
    if (value > 255) return false;
    // Each new part shifts the earlier ones up by 8 bits, so the first number ends up in the top
    // byte.
    address = address << 8 | value;
    ++parts;
    i = end + 1;
  }
  return parts == 4;
}

}  // namespace

// Decides whether StartTls sends the host as a server name or checks it as an IP address.
bool IsDottedQuad(const std::string& host) {
  uint32_t address = 0;
  return ParseDottedQuad(host, address);
}

// The TLS state of a connection; its BIO reads and writes through the
// endpoint's own receive and send, so limits, polling and error numbers are
// the same as for plain bytes.
struct TTcpEndpoint::TTls {
  SSL* Ssl = nullptr;
  BIO_METHOD* Method = nullptr;
  ~TTls() {
    // SSL_free releases the BIO given to SSL_set_bio, and that BIO uses Method, so the method has
    // to be freed after the SSL.
    if (Ssl) SSL_free(Ssl);  // frees the BIO too
    if (Method) BIO_meth_free(Method);
  }

  // No retry flag is ever set on the BIO, so OpenSSL treats a -1 from RawSend or RawReceive as a
  // hard failure; the socket's error number is kept in the endpoint's FWsa and FLimitExpired for
  // Send, Receive and StartTls to read.
  static int BioWrite(BIO* bio, const char* data, int n) {
    auto* endpoint = static_cast<TTcpEndpoint*>(BIO_get_data(bio));
    return static_cast<int>(endpoint->RawSend(data, static_cast<size_t>(n)));
  }
  static int BioRead(BIO* bio, char* dest, int n) {
    auto* endpoint = static_cast<TTcpEndpoint*>(BIO_get_data(bio));
    return static_cast<int>(endpoint->RawReceive(dest, static_cast<size_t>(n)));
  }
};

namespace {

// Only a flush reports success; OpenSSL flushes after writing handshake records, and every other
// control request is answered with 0.
long BioControl(BIO*, int cmd, long, void*) { return cmd == BIO_CTRL_FLUSH ? 1 : 0; }

int BioCreate(BIO* bio) {
  BIO_set_init(bio, 1);
  return 1;
}

// The reason of the first queued OpenSSL error, lower case as OpenSSL
// writes it; "" when none is queued.
std::string QueuedReason() {
  // The queue is emptied after the first code is read, so earlier failures cannot leak into the
  // next TLS call's cause.
  const unsigned long code = ERR_peek_error();
  ERR_clear_error();
  if (code == 0) return std::string();
  const char* reason = ERR_reason_error_string(code);
  return reason ? reason : "error " + std::to_string(ERR_GET_REASON(code));
}

}  // namespace

TTcpEndpoint::TTcpEndpoint() : FBuffer(new char[kReadAhead]) {}

TTcpEndpoint::~TTcpEndpoint() { Close(); }

// It always returns -1, so callers can return its result directly.
ssize_t TTcpEndpoint::Failed(int wsa, bool limit) {
  FWsa = wsa;
  FLimitExpired = limit;
  return -1;
}

// Without a socket, the limit is only stored; Connect applies it to the next socket it opens.
void TTcpEndpoint::ApplyLimit(bool receive, int ms) {
  if (FSocket != kNoSocket) SetSocketLimit(FSocket, receive, ms);
}

void TTcpEndpoint::SetReceiveLimit(int ms) {
  // A negative limit is stored as 0, meaning none, and an unchanged one makes no system call.
  ms = std::max(ms, 0);
  if (ms != FReceiveLimit) {
    FReceiveLimit = ms;
    ApplyLimit(true, ms);
  }
}

void TTcpEndpoint::SetSendLimit(int ms) {
  ms = std::max(ms, 0);
  if (ms != FSendLimit) {
    FSendLimit = ms;
    ApplyLimit(false, ms);
  }
}

void TTcpEndpoint::SetNoDelayAndKeepAlive() {
  if (FSocket != kNoSocket) platform::SetNoDelayAndKeepAlive(FSocket);
}

TConnectFailure TTcpEndpoint::Connect(const std::string& host, int port, int lookup_ms,
                                      int connect_ms) {
  Close();
  ClearBuffer();
  FWsa = 0;
  FLimitExpired = false;
  // FPeer, such as "example.org:443", is the key StartTls uses to offer a stored TLS session.
  FPeer = host + ":" + std::to_string(port);
  // A port outside the 16-bit range would otherwise be cut down to another
  // port silently, and port 0 means no server at all.
  if (port < 1 || port > 65535) {
    Failed(kWsaAddrNotAvail);
    return TConnectFailure::BadPort;
  }
  uint32_t address = 0;
  if (SameText(host, "localhost")) {
    address = 0x7f000001;
  } else if (!ParseDottedQuad(host, address)) {
    // A resolver that does not answer is left behind after `lookup_ms`.
    const std::optional<std::pair<int, uint32_t>> found =
        CallWithin<std::pair<int, uint32_t>>(lookup_ms, [host] {
          uint32_t resolved = 0;
          const int wsa = LookupIPv4(host, resolved);
          return std::make_pair(wsa, resolved);
        });
    if (!found) {
      Failed(kWsaTimedOut, true);
      return TConnectFailure::LookupTimedOut;
    }
    if (found->first != 0) {
      Failed(found->first);
      return TConnectFailure::Lookup;
    }
    address = found->second;
  }

  int wsa = 0;
  FSocket = OpenTcpSocket(wsa);
  if (FSocket == kNoSocket) {
    Failed(wsa);
    return TConnectFailure::Socket;
  }
  // The connect limit is the send limit of the socket until changed.
  FSendLimit = std::max(connect_ms, 0);
  ApplyLimit(false, FSendLimit);
  ApplyLimit(true, FReceiveLimit);
  const TSocketFailure failure =
      ConnectSocket(FSocket, address, static_cast<uint16_t>(port), FSendLimit);
  if (failure.Wsa != 0) {
    // Closing sets FSocket back to kNoSocket, so a later send or receive fails with not connected;
    // Close does not touch FWsa.
    Close();
    Failed(failure.Wsa, failure.LimitExpired);
    return failure.LimitExpired ? TConnectFailure::ConnectTimedOut : TConnectFailure::Connect;
  }
  return TConnectFailure::None;
}

ssize_t TTcpEndpoint::RawSend(const char* data, size_t n) {
  if (FSocket == kNoSocket) return Failed(kWsaNotConnected);
  TSocketFailure failure;
  const ssize_t sent = SendOnce(FSocket, data, n, failure);
  return sent >= 0 ? sent : Failed(failure.Wsa, failure.LimitExpired);
}

ssize_t TTcpEndpoint::RawReceive(char* dest, size_t n) {
  if (FSocket == kNoSocket) return Failed(kWsaNotConnected);
  const ssize_t got = FSpin.Receive(FSocket, dest, n);
  if (got >= 0) return got;
  // This must come directly after the failed Receive, while errno or WSAGetLastError still holds
  // its failure.
  const TSocketFailure failure = LastReceiveFailure();
  return Failed(failure.Wsa, failure.LimitExpired);
}

bool TTcpEndpoint::Secure() const { return FTls != nullptr; }

std::string TTcpEndpoint::TlsVersion() const {
  return FTls ? std::string(SSL_get_version(FTls->Ssl)) : std::string();
}

bool TTcpEndpoint::StartTls(TTlsTrust& trust, const std::string& host, std::string& cause,
                            TTlsVerify verify) {
  SSL_CTX* context = nullptr;
  try {
    context = trust.Context();
  } catch (const std::exception& error) {
    cause = error.what();
    return false;
  }
  auto tls = std::make_unique<TTls>();
  // A fresh type index marks this as a source/sink BIO of its own kind, separate from OpenSSL's
  // socket BIO.
  tls->Method = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "tcp endpoint");
  tls->Ssl = tls->Method ? SSL_new(context) : nullptr;
  // If either allocation failed, the unique_ptr releases whatever part of it was created.
  if (!tls->Ssl) {
    cause = "TLS cannot be started";
    ERR_clear_error();
    return false;
  }
  BIO_meth_set_write(tls->Method, TTls::BioWrite);
  BIO_meth_set_read(tls->Method, TTls::BioRead);
  BIO_meth_set_ctrl(tls->Method, BioControl);
  BIO_meth_set_create(tls->Method, BioCreate);
  BIO* bio = BIO_new(tls->Method);
  // The callbacks find this endpoint through the BIO's data, so the BIO must not outlive the
  // object.
  BIO_set_data(bio, this);
  // One BIO serves both directions; the SSL takes ownership of it.
  SSL_set_bio(tls->Ssl, bio, bio);
  // The server name is sent only for names, never for a literal IPv4 address.
  if (!IsDottedQuad(host)) SSL_set_tlsext_host_name(tls->Ssl, host.c_str());
  // Any other verify mode keeps the context's own settings and adds no name or address check.
  if (verify == TTlsVerify::None) {
    SSL_set_verify(tls->Ssl, SSL_VERIFY_NONE, nullptr);
  } else if (verify == TTlsVerify::Identity) {
    if (IsDottedQuad(host)) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls->Ssl), host.c_str());
    } else {
      SSL_set1_host(tls->Ssl, host.c_str());
    }
  }
  // Bytes already read ahead in plain form are thrown away, so that TLS reads start from the
  // socket.
  ClearBuffer();
  trust.OfferSession(tls->Ssl, FPeer);
  // Both fields are reset so that, after a failure, they show only what the handshake's own socket
  // calls left.
  FWsa = 0;
  FLimitExpired = false;
  ERR_clear_error();
  if (SSL_connect(tls->Ssl) == 1) {
    FTls = std::move(tls);
    return true;
  }
  // The cause is chosen in this order: a failed certificate check, an expired limit, a socket
  // error, an OpenSSL reason, and otherwise a closed connection. For example, a server that hangs
  // up during the handshake leaves no socket error and an empty queue.
  const long verified = SSL_get_verify_result(tls->Ssl);
  const std::string reason = QueuedReason();
  if (verify != TTlsVerify::None && verified != X509_V_OK) {
    cause =
        std::string("certificate verify failed (") + X509_verify_cert_error_string(verified) + ")";
  } else if (FLimitExpired) {
    cause = "Read Timeout";
  } else if (FWsa != 0) {
    cause = WsaErrorText(FWsa);
    if (cause.empty()) cause = "socket error " + std::to_string(FWsa);
  } else if (!reason.empty()) {
    cause = reason;
  } else {
    cause = "the server closed the connection";
  }
  return false;
}

ssize_t TTcpEndpoint::Send(const char* data, size_t n) {
  if (!FTls) return RawSend(data, n);
  // A zero-length write is answered here, because SSL_write's 0 would otherwise go down the
  // failure path.
  if (n == 0) return 0;
  // FWsa is cleared so that a nonzero value afterwards can only come from this write's own
  // RawSend.
  FWsa = 0;
  const int sent = SSL_write(FTls->Ssl, data, static_cast<int>(std::min<size_t>(n, 1u << 30)));
  if (sent > 0) return sent;
  const int kind = SSL_get_error(FTls->Ssl, sent);
  ERR_clear_error();
  // The socket failure was already recorded by Failed inside RawSend; any other TLS failure is
  // reported as 10053.
  if (kind == SSL_ERROR_SYSCALL && FWsa != 0) return -1;
  return Failed(kWsaConnAborted);
}

ssize_t TTcpEndpoint::Receive(char* dest, size_t n) {
  if (!FTls) return RawReceive(dest, n);
  FWsa = 0;
  const int got = SSL_read(FTls->Ssl, dest, static_cast<int>(std::min<size_t>(n, 1u << 30)));
  if (got > 0) return got;
  const int kind = SSL_get_error(FTls->Ssl, got);
  ERR_clear_error();
  if (kind == SSL_ERROR_ZERO_RETURN) return 0;
  // A syscall failure without a socket error means the peer closed without a close_notify, which
  // is treated as end of stream (0).
  if (kind == SSL_ERROR_SYSCALL) return FWsa != 0 ? -1 : 0;
  return Failed(kWsaConnAborted);
}

bool TTcpEndpoint::WaitReadable(int ms) {
  if (FSocket == kNoSocket) return false;
  // Decrypted bytes already held by OpenSSL cannot be seen by a poll on the socket.
  if (FTls && SSL_pending(FTls->Ssl) > 0) return true;
  return WaitSocketReadable(FSocket, ms);
}

ssize_t TTcpEndpoint::Fill() {
  // Unread bytes move to the front; for example, with Pos 100 and Len 300, 200 bytes move, Len
  // becomes 200, and the receive asks for kReadAhead - 200.
  if (FBufferPos > 0) {
    std::memmove(FBuffer.get(), FBuffer.get() + FBufferPos, FBufferLen - FBufferPos);
    FBufferLen -= FBufferPos;
    FBufferPos = 0;
  }
  const ssize_t got = Receive(FBuffer.get() + FBufferLen, kReadAhead - FBufferLen);
  if (got > 0) FBufferLen += static_cast<size_t>(got);
  return got;
}

void TTcpEndpoint::Close(bool both_ways) {
  // Clearing the TLS state first removes its BIO's pointer to this endpoint before the socket
  // closes.
  FTls.reset();  // no close alert: the socket goes away at once
  if (FSocket == kNoSocket) return;
  // both_ways also shuts down receiving; otherwise only sending is shut before the close.
  CloseSocket(FSocket, both_ways);
  FSocket = kNoSocket;
}

}  // namespace platform
