// Names of the TLS modes of a session.
#include "mysql/ssl_mode.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "platform/text_case.h"

namespace {

// Each mode paired with its one name; both lookups below walk this table in order.
constexpr std::array<std::pair<TMySslMode, std::string_view>, 5> kNames{{
    {TMySslMode::Disabled, "disabled"},
    {TMySslMode::Preferred, "preferred"},
    {TMySslMode::Required, "required"},
    {TMySslMode::VerifyCa, "verify-ca"},
    {TMySslMode::VerifyIdentity, "verify-identity"},
}};

}  // namespace

std::string_view SslModeName(TMySslMode mode) {
  for (const auto& [value, name] : kNames) {
    if (value == mode) return name;
  }
  // Reached only by a value outside the table, which then reads as "disabled".
  return "disabled";
}

std::optional<TMySslMode> SslModeFromName(std::string_view name) {
  std::string dashed(name);
  // Underscores become dashes first, so "VERIFY_CA" matches "verify-ca"; letter case is left to
  // SameText.
  std::replace(dashed.begin(), dashed.end(), '_', '-');
  for (const auto& [value, known] : kNames) {
    if (platform::SameText(dashed, known)) return value;
  }
  return std::nullopt;
}
