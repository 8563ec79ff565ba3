// The bytes a session sends: request line, header lines in their order,
// authorization, bodies of both forms, and one connection per POST.
#include <gtest/gtest.h>

#include "http/session.h"
#include "tests/http/post_outcome.h"
#include "tests/http/run_setup.h"
#include "tests/support/scripted_server.h"

namespace {

const char kOk[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";

class RequestBytes : public ::testing::Test {
 protected:
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(server.Port()) + "/"; }
  std::string HostLine() const {
    return "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
  }
  void Answer(int times, const std::string& reply = kOk) {
    for (int i = 0; i < times; ++i) server.AddConnection().ReadHttpRequest().Send(reply).Close();
  }
  // The header block of connection i, request line included.
  std::string Head(size_t i) const {
    std::string bytes = server.Received(i);
    return bytes.substr(0, bytes.find("\r\n\r\n") + 2);
  }
  testsupport::TScriptedServer server;
  TIdHTTP http;
};

std::string LineOf(const std::string& head, const std::string& name) {
  size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  size_t end = head.find("\r\n", at + 2);
  return head.substr(at + 2, end - at - 2);
}

}  // namespace

TEST_F(RequestBytes, JsonCallGoesOutByteForByte) {
  Answer(1);
  SetUpLikeTheRun(http, "operator", "s3cret");
  const std::string doc = "{\"extId\":4660,\"name\":\"\xD0\xA1\xD0\xBA\"}";
  EXPECT_EQ(http.HttpPost(Base() + "restapi/objects/create-standalone/", {doc}), "{}");
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(server.Received(0),
            "POST /restapi/objects/create-standalone/ HTTP/1.0\r\n"
            "Connection: keep-alive\r\n"
            "Content-Type: application/json\r\n"
            "Content-Length: " +
                std::to_string(doc.size()) + "\r\n" + HostLine() +
                "Accept: */*\r\n"
                "Accept-Language: ru-ru,ru;q=0.8,en-us;q=0.6,en;q=0.4\r\n"
                "User-Agent: JAX-RS Marivon-client\r\n"
                "Authorization: Basic b3BlcmF0b3I6czNjcmV0\r\n"
                "\r\n" +
                doc);
  EXPECT_EQ(http.ProtocolVersion, pv1_1);
  EXPECT_EQ(http.StatusLine(), "HTTP/1.1 200 OK");
}

TEST_F(RequestBytes, ListFormSetsFormContentTypeOnlyForHtmlAndEncodesAfterEquals) {
  Answer(3);
  http.Request.ContentType = "TEXT/HTML";
  http.HttpPost(Base() + "form/", {"a=one", "b=two three"});
  EXPECT_EQ(http.Request.ContentType, "application/x-www-form-urlencoded");
  http.Request.ContentType = "application/json";
  http.HttpPost(Base() + "json/", {"{\"name\":\"a=b c\",\"extId\":5}"});
  EXPECT_EQ(http.Request.ContentType, "application/json");
  http.HTTPOptions.Exclude(hoForceEncodeParams);
  http.HttpPost(Base() + "json/", {"{\"name\":\"a=b c\"}"});
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(LineOf(Head(0), "Content-Type"), "Content-Type: application/x-www-form-urlencoded");
  EXPECT_EQ(LineOf(Head(0), "Connection"), "Connection: keep-alive");  // set for HTTP/1.0
  EXPECT_EQ(server.Received(0).substr(Head(0).size() + 2), "a=one&b=two+three&");
  EXPECT_EQ(LineOf(Head(1), "Content-Type"), "Content-Type: application/json");
  EXPECT_EQ(server.Received(1).substr(Head(1).size() + 2),
            "{\"name\":\"a=b+c%22%2C%22extId%22%3A5%7D");
  EXPECT_EQ(server.Received(2).substr(Head(2).size() + 2), "{\"name\":\"a=b c\"}");
}

TEST_F(RequestBytes, StreamFormSendsTheWholeBodyWithItsOwnLength) {
  Answer(1);
  std::string body(100000, 'x');
  for (size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>(i % 256);
  http.Request.ContentType = "multipart/form-data; boundary=MigrationPathMapBoundary";
  http.Request.ContentLength = 5;  // overwritten by the body's size
  http.SendBufferSize = 4096;
  http.HttpPost(Base() + "restapi/pictures/upload/", TIdStream(body));
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(LineOf(Head(0), "Content-Length"), "Content-Length: 100000");
  EXPECT_EQ(LineOf(Head(0), "Content-Type"),
            "Content-Type: multipart/form-data; boundary=MigrationPathMapBoundary");
  EXPECT_EQ(LineOf(Head(0), "Accept"), "Accept: text/html, */*");
  EXPECT_EQ(server.Received(0).substr(Head(0).size() + 2), body);
}

TEST_F(RequestBytes, TargetKeepsQueryDropsFragmentAndCredentialsAreMadeOnce) {
  Answer(4);
  http.Request.BasicAuthentication = true;
  std::string authority = "127.0.0.1:" + std::to_string(server.Port());
  http.HttpPost("http:// user: pw@" + authority + "/a/b/doc?x=1&y=/z#frag", TIdStream("1"));
  EXPECT_EQ(http.Request.Username, " user");
  EXPECT_EQ(http.Request.Password, " pw");
  http.Request.Password = "changed";
  http.HttpPost(Base() + "a/doc#part", TIdStream("2"));
  http.HttpPost("http://other:pair@" + authority + "/c/", TIdStream("3"));
  EXPECT_EQ(http.Request.Username, "other");
  http.HttpPost(Base() + "plain/", TIdStream("4"));
  ASSERT_TRUE(server.WaitDone());

  EXPECT_EQ(Head(0).substr(0, Head(0).find("\r\n")), "POST /a/b/doc?x=1&y=/z HTTP/1.0");
  EXPECT_EQ(Head(1).substr(0, Head(1).find("\r\n")), "POST /a/doc HTTP/1.0");
  // Blanks trimmed; made at the first request and never changed after.
  const std::string basic = "Authorization: Basic dXNlcjpwdw==";
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(LineOf(Head(i), "Authorization"), basic) << i;
}

TEST_F(RequestBytes, EveryPostOpensANewConnection) {
  bool closed_by_client = false;
  server.AddConnection()
      .ReadHttpRequest()
      .Send("HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\nk1")
      .Do([&](testsupport::TScriptConnection& c) {
        c.ReadToClose();
        closed_by_client = c.PeerClosed();
        return false;
      });
  Answer(1, "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nk2");
  EXPECT_EQ(http.HttpPost(Base(), TIdStream("a")), "k1");
  EXPECT_TRUE(http.Connected());  // kept until the next post
  EXPECT_EQ(http.HttpPost(Base(), TIdStream("b")), "k2");
  EXPECT_FALSE(http.Connected());  // no keep-alive: closed at once
  ASSERT_TRUE(server.WaitDone());
  EXPECT_TRUE(closed_by_client);
  EXPECT_EQ(server.Accepted(), 2u);
}

TEST_F(RequestBytes, KeepOrigProtocolSendsHttp11WithoutAddingConnection) {
  Answer(1);
  http.HTTPOptions.Include(hoKeepOrigProtocol);
  http.HttpPost(Base() + "x", TIdStream(""));
  ASSERT_TRUE(server.WaitDone());
  EXPECT_EQ(Head(0).substr(0, Head(0).find("\r\n")), "POST /x HTTP/1.1");
  EXPECT_EQ(LineOf(Head(0), "Connection"), "");
  EXPECT_EQ(LineOf(Head(0), "Content-Length"), "Content-Length: 0");
}

TEST_F(RequestBytes, HostNamesItsPortUnless80) {
  // An unresolvable host: the request is composed, then the connect fails.
  struct Case {
    const char* url;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"http://nonexistent.invalid/x", "nonexistent.invalid", 80},
      {"http://nonexistent.invalid:8080/x", "nonexistent.invalid:8080", 8080},
      // A URL with its own host and no port is not sent to an earlier URL's port.
      {"http://nonexistent.invalid/y", "nonexistent.invalid", 80},
      {"http://nonexistent.invalid:80/x", "nonexistent.invalid", 80},
      {"http://nonexistent.invalid:443/x", "nonexistent.invalid:443", 443},
  };
  for (const Case& c : cases) {
    TPostOutcome out = Outcome([&] { return http.HttpPost(c.url, TIdStream("")); });
    EXPECT_EQ(out.Error, "EIdSocketError") << c.url;
    EXPECT_EQ(http.Request.Host, c.host) << c.url;
    EXPECT_EQ(http.Port, c.port) << c.url;
  }
}

TEST_F(RequestBytes, CompositionErrorsSendNothingAndLeaveTheSessionUsable) {
  std::string port = std::to_string(server.Port());
  struct Case {
    std::string url;
    const char* error;
    const char* message;
  };
  const Case cases[] = {
      {"https://127.0.0.1:" + port + "/", "EIdIOHandlerPropInvalid",
       "IOHandler value is not valid"},
      {"HTTPS://127.0.0.1/", "EIdIOHandlerPropInvalid", "IOHandler value is not valid"},
      {"ftp://127.0.0.1/x", "EIdUnknownProtocol", ""},
      {"http://127.0.0.1:8o/", "EConvertError", "'8o' is not a valid integer value"},
  };
  for (const Case& c : cases) {
    TPostOutcome out = Outcome([&] { return http.HttpPost(c.url, TIdStream("x")); });
    EXPECT_EQ(out.Error, c.error) << c.url;
    EXPECT_EQ(out.Message, c.message) << c.url;
  }
  EXPECT_EQ(server.Accepted(), 0u);
  // Another scheme with a port is spoken as plain HTTP.
  Answer(1);
  EXPECT_EQ(http.HttpPost("ftp://127.0.0.1:" + port + "/", TIdStream("x")), "{}");
}
