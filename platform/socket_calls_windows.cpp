// Socket calls on Windows Sockets, whose error numbers are the system's own.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/socket_calls.h"
#include "platform/socket_error.h"

namespace platform {

namespace {

// SOCKET is an unsigned pointer-sized handle; TSocketHandle carries it unchanged.
SOCKET Sock(TSocketHandle socket) { return static_cast<SOCKET>(socket); }

// Windows Sockets once per process, before the first call; never cleaned
// up (the process's end does that).
void StartWindowsSockets() {
  // A function-local static is initialised once, even with concurrent first callers; a failed
  // start is not reported here but shows in the next socket call's error.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  (void)started;
}

TSocketFailure LastFailure() {
  const int wsa = ::WSAGetLastError();
  // Windows reports a receive or send limit that ran out as WSAETIMEDOUT, so that number alone
  // marks LimitExpired.
  return {wsa, wsa == WSAETIMEDOUT};
}

}  // namespace

int LookupIPv4(const std::string& host, uint32_t& address) {
  StartWindowsSockets();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
  // On Windows, getaddrinfo's nonzero results are already Windows Sockets numbers, so they are
  // returned unchanged.
  int wsa = rc;
  if (rc == 0 && found) {
    address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  } else if (rc == 0) {
    // A success that returned no list is reported as the host not being found.
    wsa = kWsaHostNotFound;
  }
  if (found) ::freeaddrinfo(found);
  return wsa;
}

TSocketHandle OpenTcpSocket(int& wsa) {
  StartWindowsSockets();
  // WSA_FLAG_OVERLAPPED keeps the socket usable with the normal blocking calls;
  // WSA_FLAG_NO_HANDLE_INHERIT keeps it out of child processes.
  const SOCKET socket = ::WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
  if (socket == INVALID_SOCKET) {
    wsa = ::WSAGetLastError();
    return kNoSocket;
  }
  return static_cast<TSocketHandle>(socket);
}

TSocketFailure ConnectSocket(TSocketHandle socket, uint32_t address, uint16_t port, int ms) {
  sockaddr_in remote{};
  remote.sin_family = AF_INET;
  remote.sin_port = htons(port);
  remote.sin_addr.s_addr = htonl(address);
  const SOCKET s = Sock(socket);
  // Without a limit, a plain blocking connect runs under the system's own timeout.
  if (ms <= 0) {
    if (::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0) return {};
    return {::WSAGetLastError(), false};
  }
  // The send limit does not bound a connect here: connect without blocking
  // and wait for the outcome.
  u_long on = 1, off = 0;
  ::ioctlsocket(s, FIONBIO, &on);
  // failure stays at Wsa 0 when the connect succeeds at once or select reports the socket
  // writable.
  TSocketFailure failure;
  if (::connect(s, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
    const int wsa = ::WSAGetLastError();
    if (wsa != WSAEWOULDBLOCK) {
      failure = {wsa, false};
    } else {
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      // For example, 2500 ms becomes {2, 500000}.
      timeval limit{ms / 1000, (ms % 1000) * 1000};
      // Windows ignores the first argument of select; a connect that fails is reported in the
      // exception set, one that succeeds in the write set.
      const int ready = ::select(0, nullptr, &writable, &failed, &limit);
      if (ready == 0) {
        failure = {kWsaTimedOut, true};
      } else if (ready < 0) {
        failure = {::WSAGetLastError(), false};
      } else if (FD_ISSET(s, &failed)) {
        int error = 0;
        int size = sizeof error;
        ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        // If SO_ERROR reads 0 even though the connect failed, the failure is taken as a refusal.
        failure = {error != 0 ? error : kWsaConnRefused, false};
      }
    }
  }
  ::ioctlsocket(s, FIONBIO, &off);
  return failure;
}

void SetSocketLimit(TSocketHandle socket, bool receive, int ms) {
  // Windows takes these limits as a DWORD count of milliseconds, where 0 means no limit.
  const DWORD limit = ms > 0 ? static_cast<DWORD>(ms) : 0;
  ::setsockopt(Sock(socket), SOL_SOCKET, receive ? SO_RCVTIMEO : SO_SNDTIMEO,
               reinterpret_cast<const char*>(&limit), sizeof limit);
}

void SetNoDelayAndKeepAlive(TSocketHandle socket) {
  const BOOL one = TRUE;
  ::setsockopt(Sock(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one),
               sizeof one);
  ::setsockopt(Sock(socket), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&one),
               sizeof one);
}

ssize_t SendOnce(TSocketHandle socket, const char* data, size_t n, TSocketFailure& failure) {
  // send takes an int length, so at most 2^30 bytes go per call; the caller sees the shorter count
  // and sends the rest.
  const int chunk = static_cast<int>(n > (1u << 30) ? (1u << 30) : n);
  const int sent = ::send(Sock(socket), data, chunk, 0);
  if (sent != SOCKET_ERROR) return sent;
  failure = LastFailure();
  return -1;
}

TSocketFailure LastReceiveFailure() { return LastFailure(); }

bool WaitSocketReadable(TSocketHandle socket, int ms) {
  // A zero result (timeout) and SOCKET_ERROR (-1) both give false.
  WSAPOLLFD pfd{Sock(socket), POLLRDNORM, 0};
  return ::WSAPoll(&pfd, 1, ms) > 0;
}

void CloseSocket(TSocketHandle socket, bool both_ways) {
  ::shutdown(Sock(socket), both_ways ? SD_BOTH : SD_SEND);
  ::closesocket(Sock(socket));
}

}  // namespace platform
