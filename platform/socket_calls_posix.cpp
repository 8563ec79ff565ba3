// Socket calls on Berkeley sockets; errno and resolver codes are mapped onto
// Windows Sockets numbers.
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "platform/socket_calls.h"
#include "platform/socket_error.h"

namespace platform {

namespace {

// EAGAIN and EWOULDBLOCK may be the same number on one system and different numbers on another, so
// both are tested.
bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

int Fd(TSocketHandle socket) { return static_cast<int>(socket); }

// A failed call's errno; a limit that ran out reads as would-block.
TSocketFailure FailureFromErrno(int err) {
  // When a socket's SO_RCVTIMEO or SO_SNDTIMEO runs out, a blocking call fails with would-block,
  // so it becomes 10060 with LimitExpired set; any other errno goes through WsaFromErrno.
  if (WouldBlock(err)) return {kWsaTimedOut, true};
  return {WsaFromErrno(err), false};
}

}  // namespace

int LookupIPv4(const std::string& host, uint32_t& address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // errno is read at once, before anything can change it, because getaddrinfo reports EAI_SYSTEM
  // with the reason left in errno.
  const int err = errno;
  int wsa = 0;
  if (rc == 0 && found) {
    address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  } else {
    // A success that returned no list is treated as a name that does not exist.
    wsa = WsaFromGai(rc == 0 ? EAI_NONAME : rc, err);
  }
  if (found) ::freeaddrinfo(found);
  return wsa;
}

TSocketHandle OpenTcpSocket(int& wsa) {
  // SOCK_CLOEXEC sets close-on-exec in the same call that creates the socket, so no exec can slip
  // in between and inherit it.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    wsa = WsaFromErrno(errno);
    return kNoSocket;
  }
  return fd;
}

TSocketFailure ConnectSocket(TSocketHandle socket, uint32_t address, uint16_t port, int ms) {
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  remote.sin_addr.s_addr = htonl(address);
  if (::connect(Fd(socket), reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) return {};
  const int err = errno;
  // The send limit bounds the connect; when it runs out the connect is
  // left in progress.
  if (ms > 0 && (err == EINPROGRESS || WouldBlock(err))) return {kWsaTimedOut, true};
  return {WsaFromErrno(err), false};
}

void SetSocketLimit(TSocketHandle socket, bool receive, int ms) {
  timeval limit{};
  if (ms > 0) {
    // For example, 1500 ms gives 1 s and 500000 µs; 0 or less leaves both at zero, which the
    // system takes as no limit.
    limit.tv_sec = ms / 1000;
    limit.tv_usec = (ms % 1000) * 1000;
  }
  ::setsockopt(Fd(socket), SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO, &limit, sizeof limit);
}

void SetNoDelayAndKeepAlive(TSocketHandle socket) {
  int one = 1;
  ::setsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(Fd(socket), SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
}

ssize_t SendOnce(TSocketHandle socket, const char* data, size_t n, TSocketFailure& failure) {
  for (;;) {
    // MSG_NOSIGNAL turns a send to a closed peer into an EPIPE failure instead of a SIGPIPE.
    const ssize_t sent = ::send(Fd(socket), data, n, MSG_NOSIGNAL);
    if (sent >= 0) return sent;
    if (errno == EINTR) continue;
    // A send that waited out the limit: the peer takes nothing.
    failure = FailureFromErrno(errno);
    return -1;
  }
}

// This reads errno, so it must come straight after the failed receive on the same thread, before
// any other call can overwrite it.
TSocketFailure LastReceiveFailure() { return FailureFromErrno(errno); }

bool WaitSocketReadable(TSocketHandle socket, int ms) {
  pollfd pfd{Fd(socket), POLLIN, 0};
  // A timeout (0) and a failure (-1) both give false; a negative ms waits with no limit.
  return ::poll(&pfd, 1, ms) > 0;
}

void CloseSocket(TSocketHandle socket, bool both_ways) {
  ::shutdown(Fd(socket), both_ways ? SHUT_RDWR : SHUT_WR);
  ::close(Fd(socket));
}

}  // namespace platform
