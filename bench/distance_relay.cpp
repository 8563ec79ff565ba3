// TDistanceRelay: one poll loop, one queue of due blocks per direction.
#include "bench/distance_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <list>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/loopback.h"

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes that left one side and reach the other at `Due`; empty: the close.
struct TBlock {
  // When the block may be passed on: its arrival plus half a round trip, and for the
  // client-to-target side no earlier than the pair's OpenAt plus half a round trip.
  Clock::time_point Due;
  std::string Bytes;
};

// One direction of a relayed connection.
struct TDirection {
  int From = -1;
  int To = -1;
  std::deque<TBlock> Queue;
  bool SourceEnded = false;  // the close was read (and queued)
  bool Delivered = false;    // the close was passed on
};

// Both directions share the same two sockets, crossed: the client is Up's source and Down's
// destination, and the target is the reverse.
struct TPair {
  TDirection Up;    // client to target
  TDirection Down;  // target to client
  // Accept time plus one round trip; client bytes that arrive earlier wait until then, so the
  // first request pays for a simulated handshake.
  Clock::time_point OpenAt;
};

// A socket being read: its pair and direction.
struct TReader {
  // Lines up index for index with the poll set; the first two entries are null because the wake
  // pipe and the listener have no pair.
  TPair* Pair;
  TDirection* Direction;
};

// Returns -1 and closes the socket when creating or connecting it fails.
int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fd;
}

// Loops over partial sends; MSG_NOSIGNAL turns a gone peer into a failed send instead of SIGPIPE,
// and a zero return also counts as failure.
bool SendAll(int fd, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Passes on what is due; false when the other side is gone.
bool Deliver(TDirection& d, Clock::time_point now) {
  // Blocks are queued with non-decreasing due times, so stopping at the first one not yet due
  // leaves none behind.
  while (!d.Queue.empty() && d.Queue.front().Due <= now) {
    TBlock block = std::move(d.Queue.front());
    d.Queue.pop_front();
    // A close shuts only the write half, so the receiver sees end of stream while the other
    // direction keeps flowing.
    if (block.Bytes.empty()) {
      ::shutdown(d.To, SHUT_WR);
      d.Delivered = true;
    } else if (!SendAll(d.To, block.Bytes)) {
      return false;
    }
  }
  return true;
}

}  // namespace

TDistanceRelay::TDistanceRelay(int target_port, int round_trip_ms)
    : FTargetPort(target_port), FRoundTripMs(round_trip_ms) {
  FListenFd = testsupport::BindLoopback(FPort, 512);
  if (::pipe(FWakeFd) != 0) throw std::runtime_error("relay: no pipe");
  // Started last, since Serve uses the listener and the pipe.
  FThread = std::thread([this] { Serve(); });
}

TDistanceRelay::~TDistanceRelay() {
  // One byte on the pipe makes Serve leave its loop; joining before closing means the descriptors
  // are never polled after close.
  const char stop = 1;
  (void)!::write(FWakeFd[1], &stop, 1);
  FThread.join();
  ::close(FListenFd);
  ::close(FWakeFd[0]);
  ::close(FWakeFd[1]);
}

void TDistanceRelay::Serve() {
  // Half the round trip in microseconds: 20 ms gives 10000 µs.
  const auto one_way = std::chrono::microseconds(FRoundTripMs * 500);
  const auto round_trip = std::chrono::milliseconds(FRoundTripMs);
  std::list<TPair> pairs;
  std::vector<pollfd> fds;
  std::vector<TReader> readers;
  char buffer[65536];
  for (;;) {
    const Clock::time_point now = Clock::now();
    // Waits at most one second, or less when a queued block falls due sooner.
    Clock::time_point next = now + std::chrono::seconds(1);
    // Rebuilt on every pass: index 0 is the wake pipe, 1 the listener, and each later index is a
    // source still open.
    fds.assign({{FWakeFd[0], POLLIN, 0}, {FListenFd, POLLIN, 0}});
    readers.assign({{nullptr, nullptr}, {nullptr, nullptr}});
    for (TPair& pair : pairs) {
      for (TDirection* d : {&pair.Up, &pair.Down}) {
        if (!d->Queue.empty()) next = std::min(next, d->Queue.front().Due);
        if (!d->SourceEnded) {
          fds.push_back({d->From, POLLIN, 0});
          readers.push_back({&pair, d});
        }
      }
    }
    // Clamped to zero when a due time has already passed, so ppoll returns at once.
    const auto wait = std::max<int64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(next - now).count(), 0);
    const timespec limit{static_cast<time_t>(wait / 1000000000),
                         static_cast<long>(wait % 1000000000)};
    ::ppoll(fds.data(), fds.size(), &limit, nullptr);
    if (fds[0].revents) break;
    const Clock::time_point arrived = Clock::now();
    if (fds[1].revents & POLLIN) {
      const int client = ::accept4(FListenFd, nullptr, nullptr, SOCK_CLOEXEC);
      // If the target cannot be reached, the accepted client is closed straight away.
      const int target = client >= 0 ? ConnectLoopback(FTargetPort) : -1;
      if (target >= 0) {
        int one = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        TPair& pair = pairs.emplace_back();
        pair.Up.From = pair.Down.To = client;
        pair.Up.To = pair.Down.From = target;
        pair.OpenAt = arrived + round_trip;
      } else if (client >= 0) {
        ::close(client);
      }
    }
    for (size_t i = 2; i < fds.size(); ++i) {
      if (!fds[i].revents) continue;
      TDirection& d = *readers[i].Direction;
      // Zero or an error are both treated as the source's close.
      const ssize_t got = ::recv(d.From, buffer, sizeof buffer, 0);
      // Nothing passes before the connection is "open"; then half a round trip.
      const Clock::time_point due =
          (&d == &readers[i].Pair->Up ? std::max(arrived, readers[i].Pair->OpenAt) : arrived) +
          one_way;
      if (got > 0) {
        d.Queue.push_back({due, std::string(buffer, static_cast<size_t>(got))});
      } else {
        d.Queue.push_back({due, std::string()});
        d.SourceEnded = true;
      }
    }
    const Clock::time_point later = Clock::now();
    for (auto it = pairs.begin(); it != pairs.end();) {
      const bool alive = Deliver(it->Up, later) && Deliver(it->Down, later);
      // A pair goes once both closes are passed on or a send fails; Up's two sockets are all the
      // pair has.
      if (!alive || (it->Up.Delivered && it->Down.Delivered)) {
        ::close(it->Up.From);
        ::close(it->Up.To);
        it = pairs.erase(it);
      } else {
        ++it;
      }
    }
  }
  // On stop, blocks still queued are dropped with their connections.
  for (TPair& pair : pairs) {
    ::close(pair.Up.From);
    ::close(pair.Up.To);
  }
}

}  // namespace bench
