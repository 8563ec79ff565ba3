// The server side of the SHA-256 login methods, with OpenSSL.
#include "tests/support/sha2_mysql_server.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mutex>

#include "tests/support/scripted_mysql.h"

namespace mysqltest {

namespace {

// A fresh 2048-bit RSA key (owned by the caller), made through a key
// generation context of its own.
EVP_PKEY* NewRsaKey() {
  // Returns nullptr when the context, its setup or the generation fails. The caller owns the key
  // otherwise.
  EVP_PKEY* key = nullptr;
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_RSA, nullptr);
  if (context && EVP_PKEY_keygen_init(context) == 1 &&
      EVP_PKEY_CTX_set_rsa_keygen_bits(context, 2048) == 1) {
    EVP_PKEY_keygen(context, &key);
  }
  EVP_PKEY_CTX_free(context);
  return key;
}

// Hashes `a` followed by `b`. With `b` left empty this is plain SHA256(a).
std::string Sha256(const std::string& a, const std::string& b = std::string()) {
  unsigned char out[32];
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  EVP_DigestInit_ex(context, EVP_sha256(), nullptr);
  EVP_DigestUpdate(context, a.data(), a.size());
  EVP_DigestUpdate(context, b.data(), b.size());
  EVP_DigestFinal_ex(context, out, nullptr);
  EVP_MD_CTX_free(context);
  return std::string(reinterpret_cast<char*>(out), 32);
}

std::string Int16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }

}  // namespace

// Reached through a shared_ptr from both the test's thread (Steps) and the server's thread (Play).
// Mutex guards only Steps; the connection fields are used by Play alone.
struct TSha2Server::TState {
  TSha2Login Login;
  EVP_PKEY* Key = nullptr;
  X509* Certificate = nullptr;
  std::mutex Mutex;
  std::vector<std::string> Steps;
  // The connection being played.
  int Fd = -1;
  SSL_CTX* Context = nullptr;
  SSL* Ssl = nullptr;
  // The next sequence number to send. ReadPacket sets it to the received number + 1, so replies
  // continue the client's numbering.
  uint8_t Seq = 0;

  // The SSL object is freed before the context it was made from.
  ~TState() {
    if (Ssl) SSL_free(Ssl);
    if (Context) SSL_CTX_free(Context);
    X509_free(Certificate);
    EVP_PKEY_free(Key);
  }
  // Locked because Steps() copies the list from the test's thread while Play appends.
  void Step(const std::string& step) {
    std::lock_guard<std::mutex> lock(Mutex);
    Steps.push_back(step);
  }

  // Loops until all `n` bytes have arrived. Returns false on end of stream, error or the receive
  // limit set in Play. Reads go through TLS once Ssl is set.
  bool RawRead(char* dest, size_t n) {
    size_t done = 0;
    while (done < n) {
      const int got = Ssl ? SSL_read(Ssl, dest + done, static_cast<int>(n - done))
                          : static_cast<int>(::recv(Fd, dest + done, n - done, 0));
      if (got <= 0) return false;
      done += static_cast<size_t>(got);
    }
    return true;
  }
  // A plain send must write everything in one call. MSG_NOSIGNAL makes a closed peer an error
  // instead of a SIGPIPE.
  bool RawWrite(const std::string& bytes) {
    if (Ssl) return SSL_write(Ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
    return ::send(Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  bool ReadPacket(std::string& payload) {
    char header[4];
    if (!RawRead(header, 4)) return false;
    const size_t n = uint8_t(header[0]) | (uint8_t(header[1]) << 8) | (uint8_t(header[2]) << 16);
    // A client login sent as seq 1 makes the next reply seq 2.
    Seq = static_cast<uint8_t>(header[3] + 1);
    payload.assign(n, '\0');
    return n == 0 || RawRead(payload.data(), n);
  }
  bool Write(const std::string& payload) { return RawWrite(Packet(Seq++, payload)); }
  // Sends error 1045 and always returns false, so `Fits(...) || Refuse(...)` yields false only
  // after the error has been written.
  bool Refuse(const std::string& why) {
    Step("refused: " + why);
    Write("\xFF" + Int16(1045) + "#28000Access denied (" + why + ")");
    return false;
  }

  // The fast path: the answer XOR SHA256(stage2 + nonce) must hash to stage2.
  bool FastAnswerFits(const std::string& answer, const std::string& nonce) {
    // A correct client sent SHA256(password) XOR SHA256(stage2 + nonce). XOR with the same mask
    // recovers SHA256(password), whose hash must equal stage2.
    const std::string stage2 = Sha256(Sha256(Login.Password));
    if (answer.size() != 32) return false;
    const std::string mask = Sha256(stage2, nonce);
    std::string stage1(32, '\0');
    for (size_t i = 0; i < 32; ++i) stage1[i] = static_cast<char>(answer[i] ^ mask[i]);
    return Sha256(stage1) == stage2;
  }
  // The full path: the password and a zero byte, in clear over TLS or
  // RSA-OAEP of it XOR the nonce.
  bool FullAnswerFits(const std::string& answer, const std::string& nonce) {
    // Over TLS the answer must be the password and one zero byte; "sha2secret" makes 11 bytes.
    if (Ssl) {
      const bool fits = answer == Login.Password + '\0';
      if (fits) Step("clear password ok");
      return fits;
    }
    // The first decrypt call has no output buffer and only reports the largest plaintext size. The
    // second writes the plaintext and shrinks `length` to its real size.
    EVP_PKEY_CTX* context = EVP_PKEY_CTX_new(Key, nullptr);
    size_t length = 0;
    std::string plain;
    bool ok =
        EVP_PKEY_decrypt_init(context) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(context, RSA_PKCS1_OAEP_PADDING) == 1 &&
        EVP_PKEY_decrypt(context, nullptr, &length,
                         reinterpret_cast<const unsigned char*>(answer.data()), answer.size()) == 1;
    if (ok) {
      plain.resize(length);
      ok = EVP_PKEY_decrypt(context, reinterpret_cast<unsigned char*>(plain.data()), &length,
                            reinterpret_cast<const unsigned char*>(answer.data()),
                            answer.size()) == 1;
      plain.resize(length);
    }
    EVP_PKEY_CTX_free(context);
    // Clears the errors a failed decryption queued, so they are not read later by the TLS calls on
    // this thread.
    ERR_clear_error();
    if (!ok) return false;
    // The nonce repeats over the plaintext: byte 20 is XORed with nonce[0].
    for (size_t i = 0; i < plain.size(); ++i) plain[i] ^= nonce[i % nonce.size()];
    const bool fits = plain == Login.Password + '\0';
    if (fits) Step("rsa password ok");
    return fits;
  }
  // Writes only the public part of Key as PEM into a memory BIO and copies it out.
  std::string PublicPem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PUBKEY(bio, Key);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(n));
    BIO_free(bio);
    return pem;
  }
  // Sends the key when asked (`request` byte), then checks the full answer.
  bool FullPath(const std::string& nonce, char request) {
    std::string answer;
    if (!ReadPacket(answer)) return false;
    // A single `request` byte asks for the key, and only without TLS. The key goes back after a
    // 0x01 byte, and the next packet is the encrypted answer.
    if (!Ssl && answer == std::string(1, request)) {
      Step("key sent");
      if (!Write("\x01" + PublicPem()) || !ReadPacket(answer)) return false;
    }
    return FullAnswerFits(answer, nonce) || Refuse("full authentication");
  }

  bool Play(testsupport::TScriptConnection& connection);
};

bool TSha2Server::TState::Play(testsupport::TScriptConnection& connection) {
  // Each connection replaces the Fd and any SSL of the previous one; the SSL_CTX is kept until a
  // new TLS request replaces it.
  Fd = connection.Fd();
  if (Ssl) SSL_free(Ssl);
  Ssl = nullptr;
  // A five-second receive limit, so a client that stops talking fails RawRead instead of blocking
  // the server's thread.
  timeval limit{5, 0};
  ::setsockopt(Fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // Twenty bytes: Greeting41 puts the first 8 in its first part and the other 12 after the
  // reserved zeros.
  const std::string nonce = "0123456789abcdefghij";
  const std::string greeting_method =
      Login.GreetingMethod.empty() ? Login.Method : Login.GreetingMethod;
  Seq = 1;
  if (!RawWrite(
          Greeting41(nonce, "8.0.36", Login.OfferTls ? 0xFFFF : 0xF7FF, 10, greeting_method))) {
    return false;
  }
  std::string packet;
  if (!ReadPacket(packet)) return false;
  // An SSL request is exactly 32 bytes (flags 4, maximum size 4, character set 1, 23 zeros) with
  // 0x08 set in the second flag byte, which is 0x0800. The real login packet then follows inside
  // TLS.
  if (packet.size() == 32 && (uint8_t(packet[1]) & 0x08)) {
    if (Context) SSL_CTX_free(Context);  // of an earlier connection
    Context = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate(Context, Certificate);
    SSL_CTX_use_PrivateKey(Context, Key);
    Ssl = SSL_new(Context);
    SSL_set_fd(Ssl, Fd);
    if (SSL_accept(Ssl) != 1) return false;
    Step("tls");
    if (!ReadPacket(packet)) return false;
  }
  // As real servers do: a login without CLIENT_PLUGIN_AUTH cannot be
  // switched to the account's method.
  if (packet.size() < 32 || !(uint8_t(packet[2]) & 0x08)) {
    Step("1251");
    Write("\xFF" + Int16(1251) +
          "#08004Client does not support authentication protocol requested by server; "
          "consider upgrading MySQL client");
    return false;
  }
  // Flags, maximum size, character set, 23 zeros, user, answer, database, method.
  size_t at = 32;
  // Skips the user name and its zero byte.
  at = packet.find('\0', at) + 1;
  // The answer is read with a one-byte length prefix.
  const size_t length = uint8_t(packet[at]);
  std::string answer = packet.substr(at + 1, length);
  at += 1 + length;
  // Skips the database name and its zero byte; the method name follows.
  at = packet.find('\0', at) + 1;
  std::string method = packet.substr(at, packet.find('\0', at) - at);
  std::string current_nonce = nonce;
  if (method != Login.Method) {
    // The account's method with a fresh nonce.
    Step("switch");
    current_nonce = "ABCDEFGHIJ0123456789";
    // The switch request is FE, the method, a zero, the new nonce and a zero. The client's reply
    // in the new method replaces `answer`.
    if (!Write("\xFE" + Login.Method + '\0' + current_nonce + '\0') || !ReadPacket(answer)) {
      return false;
    }
  }
  bool accepted = false;
  if (Login.Method == "caching_sha2_password") {
    if (Login.Cached) {
      // On success 01 03 tells the client the fast path passed, and the OK follows.
      accepted = FastAnswerFits(answer, current_nonce) || Refuse("fast path");
      if (accepted) {
        Step("fast ok");
        accepted = Write("\x01\x03");
      }
    } else {
      Step("full");
      // 01 04 asks the client for full authentication; FullPath then takes 0x02 as the key
      // request.
      accepted = Write("\x01\x04") && FullPath(current_nonce, '\x02');
    }
  } else {
    // For sha256_password, over TLS the answer is the clear password. Without TLS, a lone 0x01
    // asks for the key. Any other answer is taken as already encrypted with a key the client
    // pinned.
    if (Ssl) {
      accepted = FullAnswerFits(answer, current_nonce) || Refuse("sha256 over TLS");
    } else if (answer == "\x01") {
      Step("key sent");
      accepted = Write("\x01" + PublicPem()) && ReadPacket(answer) &&
                 (FullAnswerFits(answer, current_nonce) || Refuse("sha256 with RSA"));
    } else {
      accepted = FullAnswerFits(answer, current_nonce) || Refuse("sha256 pinned key");
    }
  }
  if (!accepted) return false;
  // The OK packet, laid out as Ok() builds it, numbered from the Seq the client's last packet set.
  if (!Write(std::string(1, '\0') + LengthCoded(0) + LengthCoded(0) + Int16(2) + Int16(0))) {
    return false;
  }
  // The character-set statement, then the quit.
  if (!ReadPacket(packet)) return false;
  // The statement starts a new command, so its OK is packet 1.
  Seq = 1;
  Write(std::string(1, '\0') + LengthCoded(0) + LengthCoded(0) + Int16(2) + Int16(0));
  // Reads the quit; its result does not matter.
  ReadPacket(packet);
  if (Ssl) SSL_shutdown(Ssl);
  // Play returns false on every path, including after a complete login.
  return false;
}

// Makes one RSA key, used both for TLS and for the RSA answers, and a self-signed certificate for
// 127.0.0.1. It is valid from a minute ago to an hour ahead, and its issuer is its own subject.
TSha2Server::TSha2Server(TSha2Login login) : FState(std::make_shared<TState>()) {
  FState->Login = std::move(login);
  FState->Key = NewRsaKey();
  X509* cert = X509_new();
  // Version values count from zero, so 2 means an X.509 v3 certificate.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  X509_gmtime_adj(X509_getm_notBefore(cert), -60);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
  X509_set_pubkey(cert, FState->Key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  X509_sign(cert, FState->Key, EVP_sha256());
  FState->Certificate = cert;
  // Cached once here, so PublicKeyPem() needs no lock.
  FPublicPem = FState->PublicPem();
}

TSha2Server::~TSha2Server() = default;

void TSha2Server::Script(testsupport::TScript& script) {
  // The lambda holds its own shared_ptr, so the state lives as long as the lambda, even after this
  // TSha2Server is gone.
  std::shared_ptr<TState> state = FState;
  script.Do(
      [state](testsupport::TScriptConnection& connection) { return state->Play(connection); });
}

std::vector<std::string> TSha2Server::Steps() const {
  // Returns a copy taken under the lock the server thread also takes in Step.
  std::lock_guard<std::mutex> lock(FState->Mutex);
  return FState->Steps;
}

}  // namespace mysqltest
