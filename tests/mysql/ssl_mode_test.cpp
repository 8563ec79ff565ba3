// The names of the TLS modes: what an option value may spell.
#include "mysql/ssl_mode.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// A name matches ignoring case, with dash and underscore taken as the same; a space in place of
// either, a trailing blank, a part of a name or the empty string gives no mode.
TEST(SslMode, NamesReadBackInAnyCaseWithDashOrUnderscore) {
  struct TCase {
    const char* Name;
    std::optional<TMySslMode> Mode;
  } cases[] = {
      {"disabled", TMySslMode::Disabled},
      {"PREFERRED", TMySslMode::Preferred},
      {"Required", TMySslMode::Required},
      {"verify-ca", TMySslMode::VerifyCa},
      {"VERIFY_CA", TMySslMode::VerifyCa},
      {"verify_Identity", TMySslMode::VerifyIdentity},
      {"verify ca", std::nullopt},
      {"verify-ca ", std::nullopt},
      {"verify", std::nullopt},
      {"", std::nullopt},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SslModeFromName(c.Name), c.Mode) << c.Name;
    if (c.Mode) {
      // The name SslModeName gives for a mode must read back as that mode, whatever spelling the
      // case itself used.
      EXPECT_EQ(SslModeFromName(SslModeName(*c.Mode)), c.Mode) << c.Name;
    }
  }
}

}  // namespace
