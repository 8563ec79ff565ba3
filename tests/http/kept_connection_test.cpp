// Kept connections (TIdHTTP::KeepConnections): requests one after another
// on one connection while the server keeps it, a new connection once it
// ends it (saying so, silently, or by an HTTP/1.0 answer) or once it was
// idle too long, and a request never sent twice when its kept connection
// breaks after the request went out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "http/session.h"
#include "tests/http/post_outcome.h"
#include "tests/http/run_setup.h"
#include "tests/support/scripted_server.h"

namespace {

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// How many requests `received` holds (each begins with its request line).
size_t Requests(const std::string& received) {
  size_t count = 0;
  for (size_t at = received.find("POST /"); at != std::string::npos;
       at = received.find("POST /", at + 1)) {
    ++count;
  }
  return count;
}

class KeptConnection : public ::testing::Test {
 protected:
  KeptConnection() {
    SetUpLikeTheRun(http);
    http.KeepConnections = true;
  }
  TPostOutcome Post() {
    return Outcome([&] {
      return http.HttpPost("http://127.0.0.1:" + std::to_string(server.Port()) + "/restapi/x/",
                           {"{}"});
    });
  }
  testsupport::TScriptedServer server;
  TIdHTTP http;
};

}  // namespace

TEST_F(KeptConnection, RequestsShareTheConnectionUntilTheServerSaysClose) {
  server.AddConnection()
      .ReadHttpRequest()
      .Send(kOk)
      .ReadHttpRequest()
      .Send("HTTP/1.1 500 Internal Server Error\r\nContent-Length: 4\r\n\r\nfail")
      .ReadHttpRequest()
      .Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 3\r\n\r\nbye")
      .ReadToClose();
  server.AddConnection().ReadHttpRequest().Send(kOk).ReadToClose();
  EXPECT_EQ(Post().Body, "ok");
  EXPECT_TRUE(http.Connected());
  EXPECT_EQ(Post().ErrorBody, "fail");  // an error answer read whole keeps the connection
  EXPECT_EQ(Post().Body, "bye");
  EXPECT_FALSE(http.Connected());
  EXPECT_EQ(Post().Body, "ok");
  http.Disconnect();
  ASSERT_TRUE(server.WaitDone());
  const std::string first = server.Received(0);
  EXPECT_EQ(Requests(first), 3u);
  EXPECT_EQ(first.substr(0, first.find("\r\n")), "POST /restapi/x/ HTTP/1.1");
  EXPECT_NE(first.find("\r\nConnection: keep-alive\r\n"), std::string::npos);
  EXPECT_EQ(Requests(server.Received(1)), 1u);
}

TEST_F(KeptConnection, AConnectionTheServerEndedIsReplacedBeforeTheNextRequest) {
  struct Case {
    const char* name;
    std::string answer;  // to the first request on the first connection
    bool server_closes;  // after that answer
    int32_t idle_limit;  // the session's KeptIdleLimit
  };
  const Case cases[] = {
      {"a close without a word", kOk, true, TIdHTTP::kDefaultKeptIdleLimit},
      {"an HTTP/1.0 answer", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
       TIdHTTP::kDefaultKeptIdleLimit},
      {"idle beyond the limit", kOk, false, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TScriptedServer platform;
    testsupport::TScript& first = platform.AddConnection().ReadHttpRequest().Send(c.answer);
    if (!c.server_closes) first.ReadToClose();
    platform.AddConnection().ReadHttpRequest().Send(kOk).ReadToClose();
    TIdHTTP session;
    SetUpLikeTheRun(session);
    session.KeepConnections = true;
    session.KeptIdleLimit = c.idle_limit;
    const std::string url = "http://127.0.0.1:" + std::to_string(platform.Port()) + "/x/";
    EXPECT_EQ(session.HttpPost(url, {"{}"}), "ok");
    // Time for the close to arrive, or for the idle limit to pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(session.HttpPost(url, {"{}"}), "ok");
    session.Disconnect();
    ASSERT_TRUE(platform.WaitDone());
    EXPECT_EQ(Requests(platform.Received(0)), 1u);
    EXPECT_EQ(Requests(platform.Received(1)), 1u);
  }
}

TEST_F(KeptConnection, ARequestWhoseKeptConnectionBreaksIsNotSentAgain) {
  server.AddConnection().ReadHttpRequest().Send(kOk).ReadHttpRequest().Close();
  server.AddConnection().ReadHttpRequest().Send(kOk).ReadToClose();
  EXPECT_EQ(Post().Body, "ok");
  TPostOutcome broken = Post();
  EXPECT_EQ(broken.Error, "EIdConnClosedGracefully");
  EXPECT_EQ(broken.Message, "Connection Closed Gracefully.");
  EXPECT_FALSE(http.Connected());
  EXPECT_EQ(server.Accepted(), 1u) << "the request went out once, on the kept connection";
  EXPECT_EQ(Post().Body, "ok");  // the session goes on with a new connection
  http.Disconnect();
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(Requests(server.Received(0)), 2u);
  EXPECT_EQ(Requests(server.Received(1)), 1u);
}

TEST_F(KeptConnection, AnAnswerCutShortEndsTheConnection) {
  server.AddConnection()
      .ReadHttpRequest()
      .Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc")
      .Close();
  server.AddConnection().ReadHttpRequest().Send(kOk).ReadToClose();
  // As without kept connections, a body shorter than announced is no error.
  EXPECT_EQ(Post().Body, "abc");
  EXPECT_FALSE(http.Connected());
  EXPECT_EQ(Post().Body, "ok");
  http.Disconnect();
  ASSERT_TRUE(server.WaitDone());
}
