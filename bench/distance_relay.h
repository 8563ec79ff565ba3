// A relay on loopback that puts a platform a network away: every byte is
// passed on half a round trip after it arrived, in each direction, and a
// new connection carries nothing for one round trip after it was accepted,
// as if its TCP handshake were still travelling. So a request on a new
// connection costs two round trips, a TLS handshake one more, a request on
// a kept connection one. It connects to the target when it accepts and
// passes a close on like a byte.
//
// One thread serves every connection (poll and a due time per queued
// block). Start and stop on one thread; Port() is safe from any thread.
#pragma once

#include <atomic>
#include <thread>

namespace bench {

class TDistanceRelay {
 public:
  // Relays 127.0.0.1:Port() to 127.0.0.1:`target_port`.
  TDistanceRelay(int target_port, int round_trip_ms);
  ~TDistanceRelay();  // closes every connection
  TDistanceRelay(const TDistanceRelay&) = delete;
  TDistanceRelay& operator=(const TDistanceRelay&) = delete;

  int Port() const { return FPort; }

 private:
  void Serve();

  const int FTargetPort;
  const int FRoundTripMs;
  int FListenFd = -1;
  int FPort = 0;
  int FWakeFd[2] = {-1, -1};  // written at stop
  std::thread FThread;
};

}  // namespace bench
