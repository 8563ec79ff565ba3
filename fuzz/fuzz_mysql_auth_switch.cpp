// Fuzzes the login methods' packet readers: the input is the server's
// method switch request, then further packets of the method (after "~|~"
// each, without their leading 1) as the exchange takes them. The first byte
// chooses the client's side: bit 0 a TLS session, bit 1 an empty password,
// bit 2 a pinned server key that is not a key.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/mysql_memory_vio.h"
#include "mysql/auth_exchange.h"
#include "mysql/auth_switch.h"
#include "mysql/client_errors.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t choice = data[0];
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::vector<std::string> packets = mysqlfuzz::SplitPayloads(rest);
  TAuthExchange::TSettings settings;
  settings.Password = choice & 2 ? "" : "secret";
  settings.Secure = (choice & 1) != 0;
  if (choice & 4)
    settings.PinnedKeyPem = "-----BEGIN PUBLIC KEY-----\nAA==\n-----END PUBLIC KEY-----\n";
  settings.GreetingScramble = "ABCDEFGHIJKLMNOPQRST";
  TAuthExchange exchange(settings);
  try {
    const TAuthSwitch request = ReadAuthSwitch(packets.empty() ? std::string() : packets[0]);
    exchange.Begin(request.Method, request.Data);
    for (size_t i = 1; i < packets.size(); ++i) exchange.More(packets[i]);
  } catch (const mysql_client::EMySqlException&) {
    // Refusals are the readers' answer to bad input.
  }
  return 0;
}
