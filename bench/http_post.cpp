// One JSON POST of 2 KiB on a new connection to a local responder: through
// the session (list form, the export run's headers), and as a bare socket
// loop that connects, sends the same request bytes, receives the same answer
// and closes; each over http and over https (a P-256 certificate made at
// start, trusted from a file). The CPU column is the posting thread's own
// time; the ratio of a session row to its bare row is the client's overhead
// over the transport, that of an https row to its http row the cost of TLS.
// The session's https row resumes the TLS session of the connection before
// (as a run does); the FullHandshake row makes a full handshake every time,
// as the bare loop does.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "bench/self_signed.h"
#include "http/session.h"
#include "platform/tls_trust.h"
#include "tests/http/run_setup.h"
#include "tests/support/loopback.h"

namespace {

const std::string kAnswerBody = "{\"extId\":4660,\"id\":1234567,\"status\":\"ok\"}";
const std::string kAnswer =
    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
    std::to_string(kAnswerBody.size()) + "\r\n\r\n" + kAnswerBody;

// Accepts on 127.0.0.1, reads one request (head and Content-Length body),
// answers kAnswer and closes; over TLS when given a certificate.
class TResponder {
 public:
  explicit TResponder(const bench::TSelfSigned* tls = nullptr) {
    if (tls) {
      FContext = tls->ServerContext();
    }
    FListen = testsupport::BindLoopback(FPort, 128);
    FThread = std::thread([this] { Serve(); });
  }
  ~TResponder() {
    FStop = true;
    FThread.join();
    ::close(FListen);
    if (FContext) SSL_CTX_free(FContext);
  }
  int Port() const { return FPort; }

 private:
  // recv() and send(), or their TLS forms on `ssl`.
  static ssize_t Receive(int fd, SSL* ssl, char* buf, size_t n) {
    return ssl ? SSL_read(ssl, buf, static_cast<int>(n)) : ::recv(fd, buf, n, 0);
  }
  static void Send(int fd, SSL* ssl, const std::string& bytes) {
    if (ssl) {
      SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size()));
    } else {
      ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    }
  }

  void Serve() {
    std::string request;
    char buf[65536];
    while (!FStop) {
      pollfd pfd{FListen, POLLIN, 0};
      if (::poll(&pfd, 1, 50) <= 0) continue;
      int fd = ::accept(FListen, nullptr, nullptr);
      if (fd < 0) continue;
      SSL* ssl = nullptr;
      if (FContext) {
        ssl = SSL_new(FContext);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) != 1) {
          SSL_free(ssl);
          ::close(fd);
          continue;
        }
      }
      request.clear();
      size_t need = std::string::npos;
      while (request.size() < need) {
        ssize_t n = Receive(fd, ssl, buf, sizeof buf);
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
        size_t end = request.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
          size_t at = request.find("Content-Length: ");
          size_t length = at < end ? std::strtoul(request.c_str() + at + 16, nullptr, 10) : 0;
          need = end + 4 + length;
        }
      }
      Send(fd, ssl, kAnswer);
      if (ssl) SSL_free(ssl);
      ::close(fd);
    }
  }
  SSL_CTX* FContext = nullptr;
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

// `resume`: TLS sessions resumed across the connections (the default), else
// a full handshake for every request.
void SessionPost(benchmark::State& state, bool secure, bool resume = true) {
  const bench::TSelfSigned certificate;
  TResponder responder(secure ? &certificate : nullptr);
  TIdHTTP http;
  SetUpLikeTheRun(http);
  auto trust = std::make_shared<platform::TTlsTrust>(certificate.File());
  trust->SetSessionReuse(resume);
  http.IOHandler = trust;
  const std::string url = std::string(secure ? "https" : "http") +
                          "://127.0.0.1:" + std::to_string(responder.Port()) +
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

void BM_SessionPost(benchmark::State& state) { SessionPost(state, false); }
BENCHMARK(BM_SessionPost)->UseRealTime();

void BM_SessionPostHttps(benchmark::State& state) { SessionPost(state, true); }
BENCHMARK(BM_SessionPostHttps)->UseRealTime();

void BM_SessionPostHttpsFullHandshake(benchmark::State& state) { SessionPost(state, true, false); }
BENCHMARK(BM_SessionPostHttpsFullHandshake)->UseRealTime();

// The bare loop, over TLS when `secure`: the same handshake as the session's
// (a context trusting the certificate, the peer verified), then the bytes.
void BarePost(benchmark::State& state, bool secure) {
  const bench::TSelfSigned certificate;
  TResponder responder(secure ? &certificate : nullptr);
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  SSL_CTX_load_verify_locations(context, certificate.File().c_str(), nullptr);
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
    SSL* ssl = nullptr;
    if (secure) {
      ssl = SSL_new(context);
      SSL_set_fd(ssl, fd);
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), "127.0.0.1");
      if (SSL_connect(ssl) != 1) {
        state.SkipWithError("handshake failed");
        SSL_free(ssl);
        ::close(fd);
        break;
      }
      SSL_write(ssl, request.data(), static_cast<int>(request.size()));
    } else {
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    }
    size_t got = 0;
    while (got < kAnswer.size()) {
      ssize_t n = ssl ? SSL_read(ssl, buf, sizeof buf) : ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (ssl) SSL_free(ssl);
    ::close(fd);
    benchmark::DoNotOptimize(got);
  }
  SSL_CTX_free(context);
  state.counters["requests/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BareSocketPost(benchmark::State& state) { BarePost(state, false); }
BENCHMARK(BM_BareSocketPost)->UseRealTime();

void BM_BareTlsPost(benchmark::State& state) { BarePost(state, true); }
BENCHMARK(BM_BareTlsPost)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
