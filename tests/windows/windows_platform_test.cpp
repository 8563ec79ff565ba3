// The platform layer on Windows: UTF-16 file names, owner-only folders,
// network paths that do not answer, and the TCP endpoint's Windows Sockets
// numbers.
#include <windows.h>
#include <winsock2.h>
// After windows.h:
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/socket_error.h"
#include "platform/tcp_endpoint.h"
#include "platform/wide_text_windows.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// True under wine, which keeps no access lists of its own on the Linux side.
bool UnderWine() {
  // ntdll exports wine_get_version only under wine.
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The sockets these tests open themselves.
void StartWindowsSockets() {
  // A function-local static runs WSAStartup once per process. Later calls only assert the stored
  // result.
  static const bool started = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  ASSERT_TRUE(started);
}

class WindowsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // Named by process id, so test processes run side by side do not share a folder.
    FDir = fs::temp_directory_path() / ("halvex_win_" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Path(const std::wstring& name) {
    // The platform functions take UTF-8, so the wide path is converted before it is passed on.
    return platform::Utf8FromWide((FDir / name).wstring());
  }
  fs::path FDir;
};

TEST_F(WindowsFiles, NamesOutsideTheAnsiCodePageAreKept) {
  // Cyrillic and Greek together fit no ANSI code page.
  const std::wstring name = L"\u0416\u0443\u0440\u043d\u0430\u043b \u03a9.log";
  const std::string path = Path(name);
  {
    auto file = platform::TExclusiveFile::Create(path);
    // Bytes outside ASCII and a CR LF pair, so the read-back shows no recoding and no newline
    // translation.
    file.Write("\xC0\r\n");
  }
  EXPECT_TRUE(fs::exists(FDir / name));
  EXPECT_TRUE(platform::FileExists(path));
  EXPECT_EQ(platform::ReadWholeFile(path), "\xC0\r\n");
}

// The access list of `path`: protected, one entry, for the process's user.
void ExpectOwnerOnly(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  PACL dacl = nullptr;
  ASSERT_EQ(::GetNamedSecurityInfoW(platform::WideFromUtf8(path).c_str(), SE_FILE_OBJECT,
                                    DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl, nullptr,
                                    &descriptor),
            ERROR_SUCCESS)
      << path;
  ASSERT_NE(dacl, nullptr);
  // Exactly one entry: no inherited or extra entries for other users.
  EXPECT_EQ(dacl->AceCount, 1) << path;
  void* ace = nullptr;
  ASSERT_TRUE(::GetAce(dacl, 0, &ace));
  HANDLE token = nullptr;
  ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  // Room for the TOKEN_USER structure and the SID that follows it.
  char buffer[256];
  DWORD size = sizeof buffer;
  ASSERT_TRUE(::GetTokenInformation(token, TokenUser, buffer, size, &size));
  ::CloseHandle(token);
  auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
  EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_TRUE(::EqualSid(reinterpret_cast<PSID>(&allowed->SidStart),
                         reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid))
      << path;
  ::LocalFree(descriptor);
}

TEST_F(WindowsFiles, FoldersAndFilesAreTheOwnersOnly) {
  // A nested path with backslashes; CreatePrivateFolders gets it with a trailing separator.
  const std::string folder = Path(L"a\\b\\halvex-export");
  platform::CreatePrivateFolders(folder + "\\");
  ASSERT_TRUE(fs::is_directory(FDir / L"a\\b\\halvex-export"));
  EXPECT_TRUE(platform::MayWriteIn(folder));
  // Skipped only after checking that the folders were made and are writable, which works under
  // wine too.
  if (UnderWine()) GTEST_SKIP() << "wine shows the Linux side's modes, not the access lists set";
  ExpectOwnerOnly(folder);
  // The intermediate folder made on the way must be owner-only as well.
  ExpectOwnerOnly(Path(L"a"));
  platform::TExclusiveFile::Create(folder + "\\Log_x.log").Close();
  ExpectOwnerOnly(folder + "\\Log_x.log");
}

TEST_F(WindowsFiles, ANetworkPathThatDoesNotAnswerIsNoFile) {
  const Clock::time_point start = Clock::now();
  // .invalid names never resolve. The time check allows kNetworkPathWait plus 3000 ms of slack.
  EXPECT_FALSE(platform::FileExists("\\\\halvex-no-such-host.invalid\\maps\\a.png"));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(platform::kNetworkPathWait + 3000));
}

// A loopback port on which nothing listens.
int ClosedPort() {
  // Binding to port 0 lets the system pick a free loopback port. Reading it back and closing the
  // socket leaves a port with no listener.
  StartWindowsSockets();
  SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  int size = sizeof address;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  ::closesocket(s);
  return ntohs(address.sin_port);
}

TEST(WindowsSockets, ARefusedConnectionIsTheSystemsOwnNumber) {
  platform::TTcpEndpoint endpoint;
  EXPECT_EQ(endpoint.Connect("127.0.0.1", ClosedPort(), 0, 5000),
            platform::TConnectFailure::Connect);
  EXPECT_EQ(endpoint.Wsa(), WSAECONNREFUSED);
  // The message text comes from the system for that Windows Sockets number.
  EXPECT_EQ(platform::WsaErrorText(endpoint.Wsa()), "Connection refused.");
  EXPECT_FALSE(endpoint.IsOpen());
}

TEST(WindowsSockets, ASilentPeerRunsOutTheReceiveLimit) {
  StartWindowsSockets();
  SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The listener never accepts or sends. The connection completes in the backlog, and the peer
  // stays silent.
  ASSERT_EQ(::listen(listener, 1), 0);
  int size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);

  platform::TTcpEndpoint endpoint;
  // The receive wait is checked below against 250 ms, a margin under the 300 set here.
  endpoint.SetReceiveLimit(300);
  ASSERT_EQ(endpoint.Connect("localhost", ntohs(address.sin_port), 0, 5000),
            platform::TConnectFailure::None);
  EXPECT_EQ(endpoint.Send("ping", 4), 4);
  char buffer[16];
  const Clock::time_point start = Clock::now();
  // -1 with the timed-out number and LimitExpired() tells a run-out limit apart from a closed
  // peer.
  EXPECT_EQ(endpoint.Receive(buffer, sizeof buffer), -1);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(endpoint.Wsa(), platform::kWsaTimedOut);
  EXPECT_TRUE(endpoint.LimitExpired());
  endpoint.Close();
  ::closesocket(listener);
}

}  // namespace
