// The session's connection on the shared endpoint: connect, send, buffered
// line and block reads, with the endpoint's failures raised as EId errors.
#include "http/tcp_connection.h"

#include <vector>

#include "http/exceptions.h"
#include "platform/socket_error.h"
#include "platform/tls_trust.h"

// Destruction closes the endpoint through Disconnect, and the input buffer goes with the object.
TIdTCPConnection::~TIdTCPConnection() { Disconnect(); }

void TIdTCPConnection::Connect(const std::string& host, int port, int timeout_ms,
                               platform::TTlsTrust* trust) {
  // Any earlier socket is closed and its leftover input dropped, so bytes from the old connection
  // can never be read as the new one's response. FPeerClosed is cleared too; left set, Connected()
  // would close the new socket at once.
  Disconnect();
  FInput.clear();
  FStart = 0;
  FPeerClosed = false;
  // The limit bounds the look-up, the connect and every later send; reads
  // get theirs in Receive().
  FEndpoint.SetReceiveLimit(0);
  switch (FEndpoint.Connect(host, port, timeout_ms, timeout_ms)) {
    case platform::TConnectFailure::None:
      break;
    case platform::TConnectFailure::Socket:
      throw EIdInvalidSocket();
    case platform::TConnectFailure::ConnectTimedOut:
      throw EIdConnectTimeout();
    default:
      throw EIdSocketError(FEndpoint.Wsa(), true);
  }
  // The handshake reads the server's bytes, so the read limit is set before StartTls. A failed
  // handshake closes the socket before raising.
  if (trust) {
    FEndpoint.SetReceiveLimit(ReadTimeout);
    std::string cause;
    if (!FEndpoint.StartTls(*trust, host, cause)) {
      Disconnect();
      throw EIdTLSNegotiationFailed(cause);
    }
  }
}

void TIdTCPConnection::Disconnect() { FEndpoint.Close(); }

// A close already seen by Receive is applied here, so IsOpen answers false after it.
bool TIdTCPConnection::Connected() {
  if (FPeerClosed) Disconnect();
  return FEndpoint.IsOpen();
}

// Bytes that arrive are kept in FInput, not dropped; a close sets FPeerClosed through Receive.
void TIdTCPConnection::CheckForDisconnect(int ms) {
  if (!Connected()) return;
  if (FEndpoint.WaitReadable(ms)) Receive(FInput);
}

bool TIdTCPConnection::NothingToRead() {
  return !FPeerClosed && Buffered() == 0 && !FEndpoint.WaitReadable(0);
}

// The code is read before Disconnect, so the raised code is the send's. Aborted, reset or
// shut-down sockets are closed; other errors leave the socket open.
void TIdTCPConnection::RaiseSendFailure() {
  const int wsa = FEndpoint.Wsa();
  if (wsa == platform::kWsaConnAborted || wsa == platform::kWsaConnReset ||
      wsa == platform::kWsaShutdown) {
    Disconnect();
  }
  throw EIdSocketError(wsa);
}

void TIdTCPConnection::Write(std::string_view head, std::string_view body, size_t block_size) {
  // The peer-closed check comes first: after a close IsOpen is also false, and this keeps the
  // error EIdConnClosedGracefully.
  if (FPeerClosed) throw EIdConnClosedGracefully();
  if (!FEndpoint.IsOpen()) throw EIdNotConnected();
  // A block size of 0 would never shrink `body`, and the loop below would never end.
  if (block_size == 0) block_size = 1;
  auto send_all = [this](std::string_view bytes) {
    while (!bytes.empty()) {
      // Send may take only part of the bytes, so it repeats. For example, a 200-byte head and a
      // 70000-byte body in 32768-byte blocks go out as 32968, then 32768, then 4464 bytes.
      const ssize_t sent = FEndpoint.Send(bytes.data(), bytes.size());
      if (sent < 0) RaiseSendFailure();
      bytes.remove_prefix(static_cast<size_t>(sent));
    }
  };
  // The head and the first body block leave in one call; Nagle's algorithm
  // stays on, so small requests go out as one segment.
  std::string_view first = body.substr(0, block_size);
  body.remove_prefix(first.size());
  std::string opening;
  opening.reserve(head.size() + first.size());
  opening.append(head).append(first);
  send_all(opening);
  while (!body.empty()) {
    std::string_view block = body.substr(0, block_size);
    body.remove_prefix(block.size());
    send_all(block);
  }
}

bool TIdTCPConnection::Receive(std::string& target) {
  if (!FEndpoint.IsOpen()) throw EIdNotConnected();
  // Set on every call, because Connect may have left the limit at 0.
  FEndpoint.SetReceiveLimit(ReadTimeout);
  thread_local std::vector<char> scratch;
  if (scratch.size() < RecvBufferSize) scratch.resize(RecvBufferSize);
  const ssize_t got = FEndpoint.Receive(scratch.data(), RecvBufferSize);
  if (got < 0 && FEndpoint.LimitExpired()) throw EIdReadTimeout();
  if (got > 0) {
    // When every buffered byte is consumed, the buffer is reset before appending, so FInput does
    // not grow across a long response. ReadLn notices this because FStart moved.
    if (&target == &FInput && FStart == FInput.size()) {
      FInput.clear();
      FStart = 0;
    }
    target.append(scratch.data(), static_cast<size_t>(got));
    return true;
  }
  // An aborted or shut-down socket counts as a close while unread bytes remain, so those bytes can
  // still be consumed. With nothing buffered, or with any other code, it raises.
  if (got < 0) {
    const int wsa = FEndpoint.Wsa();
    if (wsa != platform::kWsaConnAborted && wsa != platform::kWsaShutdown)
      throw EIdSocketError(wsa);
    Disconnect();
    if (Buffered() == 0) throw EIdSocketError(wsa);
  }
  FPeerClosed = true;
  Disconnect();
  return false;
}

// Scanning resumes where the last search stopped. Example: FInput "HTTP/1.1 200 OK\r\n" with
// FStart 0 has LF at 16, so end is 15 and the line is 15 bytes; FStart becomes 17.
std::string TIdTCPConnection::ReadLn(size_t max_length) {
  size_t scan = FStart;
  for (;;) {
    size_t lf = FInput.find('\n', scan);
    if (lf != std::string::npos) {
      size_t end = lf > FStart && FInput[lf - 1] == '\r' ? lf - 1 : lf;
      if (end - FStart > max_length) throw EIdReadLnMaxLineLengthExceeded();
      std::string line = FInput.substr(FStart, end - FStart);
      FStart = lf + 1;
      return line;
    }
    // Unterminated input over the limit raises without waiting for more bytes.
    if (Buffered() > max_length) throw EIdReadLnMaxLineLengthExceeded();
    scan = FInput.size();
    if (FPeerClosed) throw EIdConnClosedGracefully();
    size_t before = FStart;
    if (!Receive(FInput)) {
      // A close with nothing buffered raises. With a partial line it returns "" and keeps the
      // bytes for ReadBytes or ReadToClose.
      if (Buffered() == 0) throw EIdConnClosedGracefully();
      return std::string();
    }
    if (FStart != before) scan = FStart;  // the buffer was compacted
  }
}

// The limit counts what `sink` already holds and is checked before appending: a sink 10 bytes
// under the limit that is given 20 more raises and takes nothing.
void TIdTCPConnection::TakeBuffered(size_t count, std::string& sink, size_t limit) {
  size_t take = std::min(count, Buffered());
  if (sink.size() + take > limit) throw EIdException("Response body too large");
  sink.append(FInput, FStart, take);
  FStart += take;
}

void TIdTCPConnection::ReadBytes(size_t count, std::string& sink, size_t limit, bool close_raises) {
  constexpr size_t kReserveAhead = 1u << 20;
  // The reserve is capped at 1 MiB, so a large announced count does not allocate before its bytes
  // arrive.
  sink.reserve(sink.size() + std::min(count, kReserveAhead));
  size_t start = sink.size();
  TakeBuffered(count, sink, limit);
  while (sink.size() - start < count) {
    if (!Connected() || !Receive(FInput)) {
      if (close_raises) throw EIdConnClosedGracefully();
      return;
    }
    TakeBuffered(count - (sink.size() - start), sink, limit);
  }
}

// The buffered bytes are taken first, then input is received until the close. A read timeout still
// raises from Receive.
void TIdTCPConnection::ReadToClose(std::string& sink, size_t limit) {
  TakeBuffered(Buffered(), sink, limit);
  while (Connected() && Receive(FInput)) TakeBuffered(Buffered(), sink, limit);
}
