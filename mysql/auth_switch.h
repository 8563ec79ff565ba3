// The server's request to continue the login with another method: a packet
// whose first byte is 254, then the method's name up to a zero byte and the
// method's data (a fresh scramble or nonce; a trailing zero byte stays, each
// method takes the bytes it needs). The single byte 254 is the older form:
// the pre-4.1 scramble is wanted, against the greeting's first 8 bytes.
// Pure function over the packet's bytes; any thread.
#pragma once

#include <string>
#include <string_view>

constexpr unsigned char kAuthSwitchRequest = 254;
constexpr unsigned char kAuthMoreData = 1;

struct TAuthSwitch {
  std::string Method;
  std::string Data;  // empty for the older form
};

// Raises EMySqlException 2027 for a packet that does not begin with 254 or
// whose name is empty or lacks its zero byte.
TAuthSwitch ReadAuthSwitch(std::string_view packet);
