// The fixed messages of the HTTP client's errors.
#include "http/exceptions.h"

#include "platform/numbers.h"
#include "platform/socket_error.h"

EIdConnClosedGracefully::EIdConnClosedGracefully()
    : EIdException("Connection Closed Gracefully.") {}

EIdReadTimeout::EIdReadTimeout() : EIdException("Read Timeout") {}

EIdReadLnMaxLineLengthExceeded::EIdReadLnMaxLineLengthExceeded()
    : EIdException("Max line length exceeded.") {}

// The message carries the number, and its table text on a second line; the number itself stays in
// FLastError for LastError().
EIdSocketError::EIdSocketError(int wsa_error, bool on_connect)
    : EIdException("Socket Error # " + platform::IntToStr(wsa_error) + "\r\n" +
                   platform::WsaErrorText(wsa_error)),
      FLastError(wsa_error),
      FOnConnect(on_connect) {}

EIdInvalidSocket::EIdInvalidSocket() : EIdException("Cannot allocate socket.") {}

EIdCouldNotBindSocket::EIdCouldNotBindSocket()
    : EIdException("Could not bind socket. Address and port are already in use.") {}

EIdConnectTimeout::EIdConnectTimeout() : EIdException("Connect timed out.") {}

EIdNotConnected::EIdNotConnected() : EIdException("Not Connected") {}

// There is no message text: only the type tells what went wrong.
EIdUnknownProtocol::EIdUnknownProtocol() : EIdException("") {}

EIdIOHandlerPropInvalid::EIdIOHandlerPropInvalid() : EIdException("IOHandler value is not valid") {}

EIdTLSNegotiationFailed::EIdTLSNegotiationFailed(const std::string& cause)
    : EIdException("SSL negotiation failed: " + cause) {}

bool RequestNeverLeft(const std::exception& error) {
  // A socket error counts only when it was raised while connecting; the same error on an open
  // connection does not count.
  if (const auto* socket = dynamic_cast<const EIdSocketError*>(&error)) return socket->OnConnect();
  return dynamic_cast<const EIdInvalidSocket*>(&error) ||
         dynamic_cast<const EIdConnectTimeout*>(&error) ||
         dynamic_cast<const EIdTLSNegotiationFailed*>(&error) ||
         dynamic_cast<const EIdIOHandlerPropInvalid*>(&error);
}

bool RequestDidNothing(const std::exception& error) {
  // Any error status counts, redirects included, except 502 and 504; the status is checked first
  // because such an exception is none of the types RequestNeverLeft accepts.
  if (const auto* status = dynamic_cast<const EIdHTTPProtocolException*>(&error)) {
    return status->ErrorCode() != 502 && status->ErrorCode() != 504;
  }
  return RequestNeverLeft(error);
}
