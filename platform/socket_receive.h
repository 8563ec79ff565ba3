// Receiving from a socket with a short busy wait first.
//
// A peer on the same machine or a near network usually answers a small
// request within some tens of microseconds; a thread that sleeps for that
// pays a wake-up costing several times as much (on virtual machines above
// all). So a receive first polls the socket, yielding the processor between
// tries, for at most kSpinBudget, then blocks as recv() does, under the
// socket's own time limit. A connection whose answers keep arriving later
// than that stops polling, and starts again once an answer comes within the
// budget.
//
// One TReceiveSpin belongs to one connection and is used by one thread.
// socket_receive_posix.cpp polls with MSG_DONTWAIT, socket_receive_windows.cpp
// with a zero-wait WSAPoll.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>

#include "platform/socket_calls.h"

namespace platform {

class TReceiveSpin {
 public:
  static constexpr std::chrono::microseconds kSpinBudget{150};
  // Consecutive late answers after which the connection stops polling.
  static constexpr int kMaxLate = 8;

  // recv(socket, buffer, size, 0) with recv()'s results: the count, 0 when
  // the peer closed, -1 with the failure for LastReceiveFailure() (errno on
  // POSIX); an interrupted call is retried.
  ssize_t Receive(TSocketHandle socket, void* buffer, size_t size);

  bool Polling() const { return FLate < kMaxLate; }

 private:
  int FLate = 0;
};

}  // namespace platform
