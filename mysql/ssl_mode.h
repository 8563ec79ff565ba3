// TMySslMode: how a session uses TLS, with the names that users of MySQL
// clients know ("disabled", "preferred", "required", "verify-ca",
// "verify-identity"), and the settings a session's TLS start needs.
// Plain values; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

enum class TMySslMode {
  Disabled,       // plain TCP, whatever the server offers
  Preferred,      // TLS when the greeting offers it; certificate not checked
  Required,       // TLS or no session; certificate not checked
  VerifyCa,       // TLS, the chain checked against the CA file or the system's store
  VerifyIdentity  // as VerifyCa, and the host name or address against the certificate
};

struct TMyTlsSettings {
  TMySslMode Mode = TMySslMode::Disabled;
  std::string CaFile;  // PEM certificates; empty: the system's store
};

// The mode's name as above.
std::string_view SslModeName(TMySslMode mode);
// The mode of a name (letter case ignored, "_" taken for "-"); nullopt for
// any other text.
std::optional<TMySslMode> SslModeFromName(std::string_view name);
// True for the modes that refuse a session without TLS.
inline bool SslRequired(TMySslMode mode) {
  return mode != TMySslMode::Disabled && mode != TMySslMode::Preferred;
}
