// Reading the server's method switch request.
#include "mysql/auth_switch.h"

#include "mysql/client_errors.h"

// Example: the bytes 254 'a' 'b' 0 'x' 'y' 0 give Method "ab" and Data "xy" plus its zero byte. A
// lone 254 gives mysql_old_password with empty Data, which `Begin` replaces with the greeting's
// scramble.
TAuthSwitch ReadAuthSwitch(std::string_view packet) {
  using mysql_client::EMySqlException;
  if (packet.empty() || static_cast<unsigned char>(packet[0]) != kAuthSwitchRequest) {
    throw EMySqlException(mysql_client::CR_MALFORMED_PACKET);
  }
  TAuthSwitch request;
  if (packet.size() == 1) {
    request.Method = "mysql_old_password";
    return request;
  }
  const size_t end = packet.find('\0', 1);
  // end == 1 means the zero byte directly follows 254, an empty name.
  if (end == std::string_view::npos || end == 1) {
    throw EMySqlException(mysql_client::CR_MALFORMED_PACKET);
  }
  request.Method = std::string(packet.substr(1, end - 1));
  request.Data = std::string(packet.substr(end + 1));
  return request;
}
