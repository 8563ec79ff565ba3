// The polling receive on Windows Sockets: zero-wait WSAPoll tries with a
// yield between them for a bounded time, then a blocking recv().
#include <winsock2.h>

#include "platform/socket_receive.h"

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

ssize_t BlockingReceive(SOCKET socket, void* buffer, size_t size) {
  const int n = static_cast<int>(size > (1u << 30) ? (1u << 30) : size);
  const int got = ::recv(socket, static_cast<char*>(buffer), n, 0);
  return got == SOCKET_ERROR ? -1 : got;
}

}  // namespace

ssize_t TReceiveSpin::Receive(TSocketHandle handle, void* buffer, size_t size) {
  const SOCKET socket = static_cast<SOCKET>(handle);
  if (!Polling()) {
    const Clock::time_point start = Clock::now();
    const ssize_t got = BlockingReceive(socket, buffer, size);
    const int wsa = ::WSAGetLastError();
    if (got >= 0 && Clock::now() - start < kSpinBudget) FLate = 0;
    ::WSASetLastError(wsa);
    return got;
  }
  const Clock::time_point deadline = Clock::now() + kSpinBudget;
  do {
    WSAPOLLFD pfd{socket, POLLRDNORM, 0};
    if (::WSAPoll(&pfd, 1, 0) != 0) {  // readable, closed or failed: recv tells which
      FLate = 0;
      return BlockingReceive(socket, buffer, size);
    }
    ::SwitchToThread();
  } while (Clock::now() < deadline);
  ++FLate;
  return BlockingReceive(socket, buffer, size);
}

}  // namespace platform
