// Where the run log goes on Windows: names with backslashes, and the
// profile's local application data.
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "log/log_folder.h"
#include "log/log_location.h"

namespace {

TEST(WindowsLogLocation, TheNameGoesIntoTheGivenFolder) {
  const std::regex name(R"(Log_\d\d_\d\d_\d{4}_\d\d-\d\d-\d\d\.log)");
  for (const std::string folder : {"C:\\logs", "C:\\logs\\", "D:/logs/", "\\\\host\\share"}) {
    const std::string file = runlog::RunLogFileName(folder);
    const std::string expected_folder =
        folder.back() == '\\' || folder.back() == '/' ? folder : folder + "\\";
    ASSERT_EQ(file.rfind(expected_folder, 0), 0u) << file;
    EXPECT_TRUE(std::regex_match(file.substr(expected_folder.size()), name)) << file;
  }
}

TEST(WindowsLogLocation, TheStateFolderIsBelowTheLocalApplicationData) {
  ASSERT_EQ(::_wputenv(L"LOCALAPPDATA=C:\\Users\\\u0430\u043d\u043d\u0430\\AppData\\Local"), 0);
  EXPECT_EQ(runlog::StateLogFolder(),
            "C:\\Users\\\xd0\xb0\xd0\xbd\xd0\xbd\xd0\xb0\\AppData\\Local\\halvex-export\\");
  // A relative value is not taken: the profile's known folder is.
  ASSERT_EQ(::_wputenv(L"LOCALAPPDATA=relative"), 0);
  const std::string known = runlog::StateLogFolder();
  EXPECT_EQ(known.substr(1, 2), ":\\") << known;
  EXPECT_NE(known.find("\\halvex-export\\"), std::string::npos) << known;
}

}  // namespace
