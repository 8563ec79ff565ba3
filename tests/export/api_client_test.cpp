// CallApi against a scripted server: what goes on the wire, what is reported.
#include "export/api_client.h"

#include <gtest/gtest.h>

#include "http/exceptions.h"
#include "http/session.h"
#include "platform/numbers.h"
#include "platform/text_codec.h"
#include "tests/support/scripted_server.h"

namespace {

std::string W(const char* utf8) { return platform::Utf8ToCp1251(utf8); }

std::string Answer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\nContent-Length: " + platform::IntToStr(body.size()) +
         "\r\n\r\n" + body;
}

struct TClientFixture {
  testsupport::TScriptedServer server;
  std::vector<std::string> lines;
  TApiClient api{"http://127.0.0.1:" + std::to_string(server.Port()) + "/", "root", W("ларкспур"),
                 [this](const std::string& l) { lines.push_back(l); }};
  TClientFixture() { api.SetupHttp(5000); }
  std::string Body(size_t connection) const {
    std::string r = server.Received(connection);
    return r.substr(r.find("\r\n\r\n") + 4);
  }
  std::string Head(size_t connection) const {
    std::string r = server.Received(connection);
    return r.substr(0, r.find("\r\n\r\n"));
  }
};

}  // namespace

TEST(CallApi, SendsTheDocumentAsReportedAndReportsTheExchange) {
  TClientFixture f;
  f.server.AddConnection()
      .ReadHttpRequest()
      .Send(Answer("200 OK", R"({"id":7,"name":"Склад"})"))
      .Close();
  // An "=" inside a text must not turn the rest of the document into form encoding.
  const std::string doc = W(R"({"name":"a=b Склад","extId":5})");
  const std::string response = f.api.CallApi("restapi/objects/create-standalone/", doc);
  ASSERT_TRUE(f.server.WaitDone());

  EXPECT_EQ(response, W(R"({"id":7,"name":"Склад"})"));
  EXPECT_EQ(f.Body(0), R"({"name":"a=b Склад","extId":5})");
  EXPECT_EQ(f.Head(0),
            "POST /restapi/objects/create-standalone/ HTTP/1.0\r\n"
            "Connection: keep-alive\r\n"
            "Content-Type: application/json\r\n"
            "Content-Length: " +
                platform::IntToStr(f.Body(0).size()) +
                "\r\n"
                "Host: 127.0.0.1:" +
                std::to_string(f.server.Port()) +
                "\r\n"
                "Accept: */*\r\n"
                "Accept-Language: ru-ru,ru;q=0.8,en-us;q=0.6,en;q=0.4\r\n"
                "User-Agent: JAX-RS Marivon-client\r\n"
                "Authorization: Basic cm9vdDrr4PDq8e/z8A==");
  EXPECT_EQ(f.lines, (std::vector<std::string>{
                         "URI: restapi/objects/create-standalone/       PARAMS: " + doc,
                         "RESPONSE TEXT: HTTP/1.1 200 OK", " ", response, " "}));
}

TEST(CallApi, AResponseThatIsNotUtf8IsReportedAndReturnedEmpty) {
  TClientFixture f;
  f.server.AddConnection()
      .ReadHttpRequest()
      .Send(Answer("200 OK", W(R"({"id":7})") + "\xC0"))
      .Close();
  EXPECT_EQ(f.api.CallApi("restapi/x/", "{}"), "");
  EXPECT_EQ(f.lines.size(), 5u);
  EXPECT_EQ(f.lines[3], "");
}

TEST(CallApi, AnErrorStatusLeavesOnlyTheRequestLineReported) {
  TClientFixture f;
  f.server.AddConnection()
      .ReadHttpRequest()
      .Send(Answer("500 Internal Server Error", "boom"))
      .Close();
  try {
    f.api.CallApi("restapi/x/", "{}");
    FAIL() << "no error raised";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_STREQ(e.what(), "HTTP/1.1 500 Internal Server Error");
  }
  EXPECT_EQ(f.lines, (std::vector<std::string>{"URI: restapi/x/       PARAMS: {}"}));
}

TEST(Twin, SendsTheRunsHeadAndCookiesAndReportsToItsOwnLines) {
  TClientFixture f;
  f.server.AddConnection()
      .ReadHttpRequest()
      .Send("HTTP/1.1 200 OK\r\nSet-Cookie: s=1; Path=/\r\nContent-Length: 2\r\n\r\n{}")
      .Close();
  f.server.AddConnection().ReadHttpRequest().Send(Answer("200 OK", "{}")).Close();
  std::vector<std::string> twin_lines;
  const auto twin = f.api.Twin([&](const std::string& l) { twin_lines.push_back(l); });
  f.api.CallApi("restapi/x/", "{}");
  twin->CallApi("restapi/x/", "{}");
  ASSERT_TRUE(f.server.WaitDone());
  EXPECT_EQ(f.Head(1), f.Head(0) + "\r\nCookie: s=1");
  EXPECT_EQ(f.lines.size(), 5u);
  EXPECT_EQ(twin_lines.size(), 5u);
  EXPECT_EQ(twin_lines[0], "URI: restapi/x/       PARAMS: {}");
}

TEST(Twin, KeepsItsConnectionWhenTheRunKeepsItsOwn) {
  TClientFixture f;
  f.api.SetupHttp(5000, nullptr, true);
  // The twin's two calls travel on one connection, as HTTP/1.1.
  f.server.AddConnection()
      .ReadHttpRequest()
      .Send(Answer("200 OK", "{}"))
      .ReadHttpRequest()
      .Send(Answer("200 OK", "{}"))
      .ReadToClose();
  const auto twin = f.api.Twin([](const std::string&) {});
  twin->CallApi("restapi/x/", "{}");
  twin->CallApi("restapi/y/", "{}");
  twin->Http().Disconnect();
  ASSERT_TRUE(f.server.WaitDone());
  EXPECT_EQ(f.server.Accepted(), 1u);
  EXPECT_EQ(f.Head(0).substr(0, f.Head(0).find("\r\n")), "POST /restapi/x/ HTTP/1.1");
  EXPECT_NE(f.server.Received(0).find("POST /restapi/y/ HTTP/1.1\r\n"), std::string::npos);
}
