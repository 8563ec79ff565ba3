// The answers of the login methods.
#include "mysql/auth_exchange.h"

#include "mysql/auth_crypto.h"
#include "mysql/client_errors.h"
#include "mysql/password_scramble.h"

using mysql_client::EMySqlException;

namespace {

// The six method names `Speaks` accepts and `Begin` dispatches on, compared exactly and
// case-sensitively with what the server sends.
constexpr std::string_view kNative = "mysql_native_password";
constexpr std::string_view kOld = "mysql_old_password";
constexpr std::string_view kEd25519 = "client_ed25519";
constexpr std::string_view kCachingSha2 = "caching_sha2_password";
constexpr std::string_view kSha256 = "sha256_password";
constexpr std::string_view kClear = "mysql_clear_password";

// Status bytes of the further packets, read after the caller has stripped the leading 1: 3 means
// the fast path matched and 4 asks for the full authentication. The bytes 2 and 1 are the
// single-byte requests this client sends for the server's RSA key, under caching_sha2_password and
// sha256_password respectively.
constexpr char kFastAuthOk = 3;
constexpr char kFullAuthNeeded = 4;
constexpr char kSha2KeyRequest = 2;
constexpr char kSha256KeyRequest = 1;

// Keeps only the first n bytes, so a switch request's trailing zero byte is dropped: 21 bytes of
// data with n = 20 give the 20-byte scramble. Data shorter than n raises 2027 instead of reading
// past it.
std::string_view Leading(std::string_view data, size_t n) {
  if (data.size() < n) throw EMySqlException(mysql_client::CR_MALFORMED_PACKET);
  return data.substr(0, n);
}

// The form sent when no encryption is needed: the password with its terminating zero byte. An
// empty password becomes the single zero byte.
std::string WithZero(const std::string& password) { return password + '\0'; }

}  // namespace

TAuthExchange::TAuthExchange(TSettings settings) : FSettings(std::move(settings)) {}

bool TAuthExchange::Speaks(std::string_view method) {
  for (std::string_view known : {kNative, kOld, kEd25519, kCachingSha2, kSha256, kClear}) {
    if (method == known) return true;
  }
  return false;
}

// The stage is reset before dispatch, so a switch request in the middle of an exchange drops
// whatever the previous method was waiting for. Only caching_sha2_password, and sha256_password
// asking for a key, leave a stage other than Done.
std::string TAuthExchange::Begin(const std::string& method, std::string_view data) {
  FMethod = method;
  FStage = TStage::Done;
  const std::string& password = FSettings.Password;
  if (method == kNative) {
    // An empty password answers with no bytes at all, not with a token.
    if (password.empty()) return std::string();
    const TSha1Digest token = Scramble41(password, Leading(data, 20));
    return std::string(reinterpret_cast<const char*>(token.data()), token.size());
  }
  if (method == kOld) {
    // The older switch request carries no data, so the scramble comes from the greeting, whose
    // first 8 bytes `Leading` then takes.
    const std::string_view scramble = data.empty() ? FSettings.GreetingScramble : data;
    if (password.empty()) return std::string();
    return ScrambleOld(password, Leading(scramble, 8));
  }
  if (method == kEd25519) return SignEd25519(password, Leading(data, 32));
  if (method == kCachingSha2) {
    // Saved for `More`, because the full authentication encrypts against this scramble several
    // packets later.
    FScramble = std::string(Leading(data, 20));
    FStage = TStage::Sha2Fast;
    return password.empty() ? std::string() : ScrambleSha256(password, FScramble);
  }
  if (method == kSha256) {
    FScramble = std::string(Leading(data, 20));
    // Over TLS, or with nothing to hide, the password goes as is. Otherwise a pinned key encrypts
    // it at once. Without one, the single byte 1 asks for the server's key, and `More` encrypts
    // when that key arrives.
    if (FSettings.Secure || password.empty()) return WithZero(password);
    if (!FSettings.PinnedKeyPem.empty()) return Encrypted(FSettings.PinnedKeyPem, true);
    FStage = TStage::AwaitKey;
    return std::string(1, kSha256KeyRequest);
  }
  if (method == kClear) {
    if (FSettings.Secure) return WithZero(password);
    throw EMySqlException(mysql_client::CR_AUTH_PLUGIN_CANNOT_LOAD, std::string(),
                          {method, std::string("it sends the password in clear text, which this "
                                               "client does only over TLS")});
  }
  // Raises 2059 for any other name, filling the message's two placeholders with the method and the
  // reason.
  throw EMySqlException(mysql_client::CR_AUTH_PLUGIN_CANNOT_LOAD, std::string(),
                        {method, std::string("this client does not speak it")});
}

// Each stage accepts one kind of packet. Anything unexpected, including any packet while the stage
// is Done, falls through to 2027.
std::optional<std::string> TAuthExchange::More(std::string_view data) {
  switch (FStage) {
    case TStage::Sha2Fast:
      // Fast path accepted: nothing is sent and the server's OK follows. Stage returns to Done.
      if (data.size() == 1 && data[0] == kFastAuthOk) {
        FStage = TStage::Done;
        return std::nullopt;
      }
      if (data.size() == 1 && data[0] == kFullAuthNeeded) return FullAuthentication();
      break;
    case TStage::AwaitKey:
      FStage = TStage::Done;
      // The packet is the server's PEM key. The stage is set to Done before encrypting, so a
      // second key packet raises 2027 even if this encryption throws.
      return Encrypted(data, false);
    case TStage::Done:
      break;
  }
  throw EMySqlException(mysql_client::CR_MALFORMED_PACKET);
}

// Same choice as the sha256_password branch of `Begin`: TLS sends the password, a pinned key
// encrypts it now, else the byte 2 requests the key and the next packet is awaited.
std::string TAuthExchange::FullAuthentication() {
  FStage = TStage::Done;
  if (FSettings.Secure) return WithZero(FSettings.Password);
  if (!FSettings.PinnedKeyPem.empty()) return Encrypted(FSettings.PinnedKeyPem, true);
  FStage = TStage::AwaitKey;
  return std::string(1, kSha2KeyRequest);
}

// `pinned` only chooses the wording of the 2061 message. Encryption uses the scramble `Begin`
// saved and names the current method in any failure.
std::string TAuthExchange::Encrypted(std::string_view pem, bool pinned) {
  std::optional<TRsaPublicKey> key = ReadRsaPublicKey(pem);
  if (!key) {
    throw EMySqlException(
        mysql_client::CR_AUTH_PLUGIN_ERR, std::string(),
        {FMethod, std::string(pinned ? "the pinned server public key is not an RSA public key"
                                     : "the server's public key cannot be read")});
  }
  return EncryptPassword(**key, FSettings.Password, FScramble, FMethod);
}
