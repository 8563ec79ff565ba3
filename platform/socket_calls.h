// The operating system's socket calls under TTcpEndpoint, one implementation
// per system (socket_calls_posix.cpp on Berkeley sockets,
// socket_calls_windows.cpp on Windows Sockets). Every failure comes back as
// a Windows Sockets number (socket_error.h): on Windows the system's own,
// elsewhere errno and the resolver's codes mapped onto it.
//
// Plain functions; a socket is used by one thread at a time, and a failure
// is read on the thread whose call failed.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

// A socket: a descriptor on POSIX, a SOCKET on Windows; kNoSocket for none.
using TSocketHandle = intptr_t;
inline constexpr TSocketHandle kNoSocket = -1;

// What a failed socket call left: its Windows Sockets number, and whether
// it was a time limit that ran out (then the number is 10060).
struct TSocketFailure {
  int Wsa = 0;
  bool LimitExpired = false;
};

// The IPv4 address of `host` in host byte order (blocking): 0, or the
// number why not (11001 for a name that does not exist).
int LookupIPv4(const std::string& host, uint32_t& address);

// A TCP socket that child processes do not inherit, or kNoSocket with `wsa` set.
TSocketHandle OpenTcpSocket(int& wsa);

// Connects to `address`:`port` within `ms` (0 or less: the system's own
// limit); Wsa 0 on success. On POSIX the limit is the send limit already
// set on the socket.
TSocketFailure ConnectSocket(TSocketHandle socket, uint32_t address, uint16_t port, int ms);

// The receive or send time limit of the socket in milliseconds, 0 or less: none.
void SetSocketLimit(TSocketHandle socket, bool receive, int ms);

// TCP_NODELAY and SO_KEEPALIVE.
void SetNoDelayAndKeepAlive(TSocketHandle socket);

// Sends up to n bytes once (retried when interrupted; never raises
// SIGPIPE): the count, or -1 with `failure` set.
ssize_t SendOnce(TSocketHandle socket, const char* data, size_t n, TSocketFailure& failure);

// What the last failed receive on this thread left (TReceiveSpin::Receive).
TSocketFailure LastReceiveFailure();

// Waits at most `ms` for something to read; true when there is.
bool WaitSocketReadable(TSocketHandle socket, int ms);

// Shuts the sending side (or both sides) down, then closes.
void CloseSocket(TSocketHandle socket, bool both_ways);

}  // namespace platform
