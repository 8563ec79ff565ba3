// The session against an independent peer: the standard HTTP server of
// Python, which parses every request itself and frames its own answers.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "http/session.h"
#include "tests/http/post_outcome.h"
#include "tests/http/run_setup.h"

namespace {

class PythonPeer : public ::testing::Test {
 protected:
  void SetUp() override {
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    FPid = ::fork();
    ASSERT_GE(FPid, 0);
    if (FPid == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      ::close(out[1]);
      ::execlp("python3", "python3", HALVEX_HTTP_PEER_SCRIPT, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* from_peer = ::fdopen(out[0], "r");
    char line[32] = {};
    bool got = std::fgets(line, sizeof line, from_peer) != nullptr;
    std::fclose(from_peer);
    if (!got) GTEST_SKIP() << "python3 could not start the peer";
    FBase = "http://127.0.0.1:" + std::string(line, std::strlen(line) - 1) + "/";
  }
  void TearDown() override {
    if (FPid > 0) {
      ::kill(FPid, SIGTERM);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  pid_t FPid = -1;
  std::string FBase;
  TIdHTTP http;
};

}  // namespace

TEST_F(PythonPeer, PeerParsesTheRequestAsSent) {
  SetUpLikeTheRun(http);
  const std::string doc = "{\"name\":\"\xD0\xA1\xD0\xBA\xD0\xBB\xD0\xB0\xD0\xB4\",\"extId\":1}";
  std::string echo = http.HttpPost(FBase + "echo/restapi/objects/create-standalone/", {doc});
  EXPECT_EQ(echo.substr(0, echo.find('\n')),
            "POST /echo/restapi/objects/create-standalone/ HTTP/1.0");
  EXPECT_NE(echo.find("\nAuthorization: Basic b3BlcmF0b3I6czNjcmV0\n"), std::string::npos);
  EXPECT_NE(echo.find("\nContent-Type: application/json\n"), std::string::npos);
  EXPECT_NE(echo.find("\nHost: 127.0.0.1:"), std::string::npos);
  EXPECT_EQ(echo.substr(echo.find("\n\n") + 2), doc);
  EXPECT_EQ(http.StatusLine(), "HTTP/1.1 200 OK");
  EXPECT_FALSE(http.Connected());
}

TEST_F(PythonPeer, PeerFramingsReachTheCaller) {
  EXPECT_EQ(http.HttpPost(FBase + "chunked/", TIdStream("abc")), "abc (chunked)");
  EXPECT_EQ(http.HttpPost(FBase + "close/", TIdStream("abc")), "cba");
  std::string big = http.HttpPost(FBase + "big/", TIdStream(""));
  ASSERT_EQ(big.size(), 3u << 20);
  EXPECT_EQ(static_cast<unsigned char>(big[3 * 4096 * 256 - 1]), 255);

  TPostOutcome error = Outcome([&] { return http.HttpPost(FBase + "error/", TIdStream("")); });
  EXPECT_EQ(error.Error, "EIdHTTPProtocolException");
  EXPECT_EQ(error.Message, "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(error.ErrorBody, "{\"error\":\"no such object\"}");

  // Still usable after the error; the cookie set on a path comes back under it.
  http.HttpPost(FBase + "cookie/", TIdStream(""));
  std::string echo = http.HttpPost(FBase + "cookie/check/", TIdStream(""));
  EXPECT_NE(echo.find("\nCookie: sid=42\n"), std::string::npos);
}
