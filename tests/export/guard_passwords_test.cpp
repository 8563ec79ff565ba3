// The guard passwords file: what a new password looks like, the file's mode
// and format, reuse on a second run, refusal of a broken file, and that each
// password is on record before the create-guard request carrying it arrives.
#include "export/guard_passwords.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

#include "export/api_client.h"
#include "export/groups_guards.h"
#include "platform/numbers.h"
#include "tests/support/scripted_server.h"

namespace {

std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/guard_passwords_" + std::to_string(::getpid()) + "_" + name;
}

std::string Contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

std::string Answer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Length: " + platform::IntToStr(body.size()) + "\r\n\r\n" +
         body;
}

TEST(GuardPasswords, NewPasswordsAreLongUniqueAndFromTheFixedPasswordsAlphabet) {
  std::set<std::string> seen;
  for (int i = 0; i < 500; ++i) {
    const std::string password = TGuardPasswords::NewPassword();
    ASSERT_GE(password.size(), 16u);
    for (char c : password) {
      ASSERT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) << password;
    }
    seen.insert(password);
  }
  EXPECT_EQ(seen.size(), 500u);
}

TEST(GuardPasswords, APrivateFileKeepsEachLoginsPasswordForTheNextRun) {
  const std::string path = TempPath("reuse.csv");
  std::remove(path.c_str());
  std::string first, second;
  {
    const mode_t old_mask = ::umask(0);  // the file is private whatever the umask
    TGuardPasswords passwords(path);
    ::umask(old_mask);
    EXPECT_EQ(Mode(path), 0600u);
    first = passwords.PasswordFor("gbr7");
    second = passwords.PasswordFor("gbr12");
    EXPECT_NE(first, second);
    EXPECT_EQ(passwords.PasswordFor("gbr7"), first);
  }
  EXPECT_EQ(Contents(path), "login,password\ngbr7," + first + "\ngbr12," + second + "\n");
  ::chmod(path.c_str(), 0644);
  TGuardPasswords again(path);
  EXPECT_EQ(Mode(path), 0600u);
  EXPECT_EQ(again.Count(), 2u);
  EXPECT_EQ(again.PasswordFor("gbr12"), second);
  EXPECT_EQ(again.PasswordFor("gbr7"), first);
  const std::string third = again.PasswordFor("gbr3");
  EXPECT_EQ(Contents(path),
            "login,password\ngbr7," + first + "\ngbr12," + second + "\ngbr3," + third + "\n");
  std::remove(path.c_str());
}

TEST(GuardPasswords, ABrokenFileOrAFolderIsRefusedNamingIt) {
  const std::string path = TempPath("broken.csv");
  struct TCase {
    const char* Content;
    const char* Expected;
  } cases[] = {{"login,password\ngbr1,abc\ngbr2\n", "line 3"},
               {"login,password\n,abc\n", "line 2"},
               {"gbr1,\n", "line 1"}};
  for (const TCase& c : cases) {
    std::ofstream(path, std::ios::binary) << c.Content;
    try {
      TGuardPasswords passwords(path);
      ADD_FAILURE() << "accepted " << c.Content;
    } catch (const EGuardPasswordsError& error) {
      EXPECT_NE(std::string(error.what()).find(path + ": " + c.Expected), std::string::npos)
          << error.what();
    }
  }
  std::remove(path.c_str());
  EXPECT_THROW(TGuardPasswords{::testing::TempDir()}, EGuardPasswordsError);
}

TEST(GuardPasswords, EachPasswordIsOnRecordBeforeItsCreateRequestArrives) {
  const std::string path = TempPath("ahead.csv");
  std::remove(path.c_str());
  TGuardPasswords passwords(path);
  testsupport::TScriptedServer server;
  std::vector<std::string> on_record;  // the file as each request arrived
  for (int i = 0; i < 3; ++i) {
    server.AddConnection()
        .ReadHttpRequest()
        .Do([&](testsupport::TScriptConnection&) {
          on_record.push_back(Contents(path));
          return true;
        })
        .Send(Answer(i == 0 ? R"({"id":40})" : R"({"id":)" + std::to_string(100 + i) + "}"))
        .Close();
  }
  std::vector<std::string> lines;
  TApiClient api("http://127.0.0.1:" + std::to_string(server.Port()) + "/", "root", "pw",
                 [&](const std::string& line) { lines.push_back(line); });
  api.SetupHttp(5000);
  TPgrList teams(2);
  teams[0].Id = 7;
  teams[1].Id = 9;
  ASSERT_TRUE(CreateGuards(api, teams, 0, &passwords));
  ASSERT_TRUE(server.WaitDone());
  ASSERT_EQ(on_record.size(), 3u);
  const std::string p7 = passwords.PasswordFor("gbr7"), p9 = passwords.PasswordFor("gbr9");
  EXPECT_EQ(on_record[0], "login,password\n");  // the guard group carries none
  EXPECT_EQ(on_record[1], "login,password\ngbr7," + p7 + "\n");
  EXPECT_EQ(on_record[2], "login,password\ngbr7," + p7 + "\ngbr9," + p9 + "\n");
  const std::string second = server.Received(2);
  EXPECT_NE(second.find(R"("login":"gbr9", "password":")" + p9 + "\""), std::string::npos)
      << second;
  EXPECT_EQ(teams[0].GuardId, 101);
  EXPECT_EQ(teams[1].GuardId, 102);
  std::remove(path.c_str());
}

}  // namespace
