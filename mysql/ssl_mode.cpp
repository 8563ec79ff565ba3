// Names of the TLS modes of a session.
#include "mysql/ssl_mode.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<TMySslMode, std::string_view>, 5> kNames{{
    {TMySslMode::Disabled, "disabled"},
    {TMySslMode::Preferred, "preferred"},
    {TMySslMode::Required, "required"},
    {TMySslMode::VerifyCa, "verify-ca"},
    {TMySslMode::VerifyIdentity, "verify-identity"},
}};

char Folded(char c) {
  if (c == '_') return '-';
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string_view SslModeName(TMySslMode mode) {
  for (const auto& [value, name] : kNames) {
    if (value == mode) return name;
  }
  return "disabled";
}

std::optional<TMySslMode> SslModeFromName(std::string_view name) {
  for (const auto& [value, known] : kNames) {
    if (known.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = Folded(name[i]) == known[i];
    if (same) return value;
  }
  return std::nullopt;
}
