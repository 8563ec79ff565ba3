// One JSON POST of 2 KiB on a new connection to a local responder: through
// the session (list form, the export run's headers), and as a bare socket
// loop that connects, sends the same request bytes, receives the same
// answer and closes. The CPU column is the posting thread's own time; the
// ratio of the two rows is the client's overhead over the transport.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "http/session.h"
#include "tests/http/run_setup.h"
#include "tests/support/loopback.h"

namespace {

const std::string kAnswerBody = "{\"extId\":4660,\"id\":1234567,\"status\":\"ok\"}";
const std::string kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
    std::to_string(kAnswerBody.size()) + "\r\n\r\n" + kAnswerBody;

// Accepts on 127.0.0.1, reads one request (head and Content-Length body),
// answers kAnswer and closes.
class TResponder {
 public:
  TResponder() {
    FListen = testsupport::BindLoopback(FPort, 128);
    FThread = std::thread([this] { Serve(); });
  }
  ~TResponder() {
    FStop = true;
    FThread.join();
    ::close(FListen);
  }
  int Port() const { return FPort; }

 private:
  void Serve() {
    std::string request;
    char buf[65536];
    while (!FStop) {
      pollfd pfd{FListen, POLLIN, 0};
      if (::poll(&pfd, 1, 50) <= 0) continue;
      int fd = ::accept(FListen, nullptr, nullptr);
      if (fd < 0) continue;
      request.clear();
      size_t need = std::string::npos;
      while (request.size() < need) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
        size_t end = request.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
          size_t at = request.find("Content-Length: ");
          size_t length = at < end ? std::strtoul(request.c_str() + at + 16, nullptr, 10) : 0;
          need = end + 4 + length;
        }
      }
      ::send(fd, kAnswer.data(), kAnswer.size(), MSG_NOSIGNAL);
      ::close(fd);
    }
  }
  int FListen = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
};

std::string JsonDocument() {
  std::string doc = "{\"extId\":4660,\"name\":\"";
  while (doc.size() < 2048 - 2) doc += "\xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4 ";
  doc.resize(2048 - 2);
  return doc + "\"}";
}

void BM_SessionPost(benchmark::State& state) {
  TResponder responder;
  TIdHTTP http;
  SetUpLikeTheRun(http);
  const std::string url = "http://127.0.0.1:" + std::to_string(responder.Port()) +
                          "/restapi/objects/create-standalone/";
  const std::string doc = JsonDocument();
  for (auto _ : state) {
    std::string answer = http.HttpPost(url, {doc});
    if (answer.size() != kAnswerBody.size()) state.SkipWithError("short answer");
    benchmark::DoNotOptimize(answer);
  }
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SessionPost)->UseRealTime();

void BM_BareSocketPost(benchmark::State& state) {
  TResponder responder;
  const std::string doc = JsonDocument();
  const std::string host = "127.0.0.1:" + std::to_string(responder.Port());
  const std::string request =
      "POST /restapi/objects/create-standalone/ HTTP/1.0\r\nConnection: keep-alive\r\n"
      "Content-Type: application/json\r\nContent-Length: " +
      std::to_string(doc.size()) + "\r\nHost: " + host +
      "\r\nAccept: */*\r\nAccept-Language: ru-ru,ru;q=0.8,en-us;q=0.6,en;q=0.4\r\n"
      "User-Agent: JAX-RS Marivon-client\r\nAuthorization: Basic b3BlcmF0b3I6czNjcmV0\r\n\r\n" +
      doc;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(responder.Port()));
  char buf[32768];
  for (auto _ : state) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      state.SkipWithError("connect failed");
      ::close(fd);
      break;
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    size_t got = 0;
    while (got < kAnswer.size()) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(got);
  }
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareSocketPost)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
