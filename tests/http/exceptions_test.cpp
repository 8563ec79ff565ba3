// The fixed messages of the client's errors.
#include "http/exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, MessagesAreTheFixedTexts) {
  struct Case {
    std::string got;
    const char* want;
  };
  const Case cases[] = {
      {EIdConnClosedGracefully().what(), "Connection Closed Gracefully."},
      {EIdReadTimeout().what(), "Read Timeout"},
      {EIdReadLnMaxLineLengthExceeded().what(), "Max line length exceeded."},
      {EIdInvalidSocket().what(), "Cannot allocate socket."},
      {EIdCouldNotBindSocket().what(),
       "Could not bind socket. Address and port are already in use."},
      {EIdConnectTimeout().what(), "Connect timed out."},
      {EIdNotConnected().what(), "Not Connected"},
      {EIdUnknownProtocol().what(), ""},
      {EIdIOHandlerPropInvalid().what(), "IOHandler value is not valid"},
      {EIdSocketError(10061).what(), "Socket Error # 10061\r\nConnection refused."},
      {EIdSocketError(10035).what(), "Socket Error # 10035\r\nOperation would block. "},
      {EIdSocketError(10066).what(), "Socket Error # 10066\r\nDirectory not empty"},
      {EIdSocketError(11001).what(), "Socket Error # 11001\r\nHost not found."},
      {EIdSocketError(12345).what(), "Socket Error # 12345\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);

  EIdHTTPProtocolException error(500, "HTTP/1.1 500 Internal Server Error", "body");
  EXPECT_STREQ(error.what(), "HTTP/1.1 500 Internal Server Error");
  EXPECT_EQ(error.ErrorCode(), 500);
  EXPECT_EQ(error.ErrorMessage(), "body");
  const EIdException& base = error;  // every client error is an EIdException
  EXPECT_STREQ(base.what(), error.what());
}

TEST(Exceptions, OnlyAConnectionNeverMadeOrTheServersErrorStatusMeansNothingWasDone) {
  // The same numbers come from a connection already made (a route lost
  // after the request was written): that request may have arrived.
  EXPECT_TRUE(RequestNeverLeft(EIdSocketError(10065, true)));
  EXPECT_FALSE(RequestNeverLeft(EIdSocketError(10065)));
  EXPECT_FALSE(RequestNeverLeft(EIdSocketError(10061)));
  EXPECT_TRUE(RequestNeverLeft(EIdConnectTimeout()));
  EXPECT_TRUE(RequestNeverLeft(EIdTLSNegotiationFailed("handshake")));
  EXPECT_FALSE(RequestNeverLeft(EIdReadTimeout()));
  EXPECT_FALSE(RequestNeverLeft(EIdConnClosedGracefully()));

  // An error status is the server's answer that it did nothing, unless a
  // gateway gave it for a server that may have carried the request out.
  for (const auto& [code, nothing] :
       {std::pair{400, true}, {404, true}, {500, true}, {503, true}, {502, false}, {504, false}}) {
    EXPECT_EQ(RequestDidNothing(EIdHTTPProtocolException(code, "HTTP/1.1 x", "")), nothing) << code;
  }
  EXPECT_TRUE(RequestDidNothing(EIdSocketError(10061, true)));
  EXPECT_FALSE(RequestDidNothing(EIdReadTimeout()));
}
