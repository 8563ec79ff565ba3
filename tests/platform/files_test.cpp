// Exclusive writing, whole-file reading and path helpers.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Each test works in its own directory under the system temp directory, named with the process id,
// and removes it with everything in it afterwards.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("halvex_files_" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override { fs::remove_all(FDir); }
  std::string Path(const char* name) { return (FDir / name).string(); }
  fs::path FDir;
};

TEST_F(FilesTest, ExistsMeansARegularFile) {
  EXPECT_FALSE(platform::FileExists(Path("none")));
  // A directory is not a regular file, so FileExists is false for it.
  EXPECT_FALSE(platform::FileExists(FDir.string()));
  platform::TExclusiveFile::Create(Path("a")).Close();
  EXPECT_TRUE(platform::FileExists(Path("a")));
}

TEST_F(FilesTest, CreateEmptiesAndAppendsAtTheEnd) {
  {
    auto f = platform::TExclusiveFile::Create(Path("a"));
    f.Write("old content");
  }
  {
    // Create empties an existing file: "old content" is gone and only "one" stays.
    auto f = platform::TExclusiveFile::Create(Path("a"));
    f.Write("one");
  }
  {
    auto f = platform::TExclusiveFile::OpenExisting(Path("a"));
    f.SeekToEnd();
    // Written after SeekToEnd, so it lands after "one"; the high byte 0xC0 is kept as it is.
    f.Write("\xC0two");
  }
  EXPECT_EQ(platform::ReadWholeFile(Path("a")), "one\xC0two");
}

TEST_F(FilesTest, ASecondWriterIsRefusedWhileTheFirstHoldsTheFile) {
  auto first = platform::TExclusiveFile::Create(Path("held"));
  // While the first writer holds the file, opening it and creating it again are both refused.
  EXPECT_THROW(platform::TExclusiveFile::OpenExisting(Path("held")), platform::EFileError);
  EXPECT_THROW(platform::TExclusiveFile::Create(Path("held")), platform::EFileError);
  first.Write("kept");
  first.Close();
  EXPECT_EQ(platform::ReadWholeFile(Path("held")), "kept");
  // Once the first writer has closed, the same file can be opened again.
  EXPECT_NO_THROW(platform::TExclusiveFile::OpenExisting(Path("held")));
}

TEST_F(FilesTest, MissingFilesRaise) {
  EXPECT_THROW(platform::TExclusiveFile::OpenExisting(Path("none")), platform::EFileError);
  EXPECT_THROW(platform::ReadWholeFile(Path("none")), platform::EFileError);
  // Reading a directory raises just as reading a missing file does.
  EXPECT_THROW(platform::ReadWholeFile(FDir.string()), platform::EFileError);
}

TEST(PathHelpers, ExeDirectoryEndsInASeparator) {
  std::string dir = platform::ExeDirectory();
  ASSERT_FALSE(dir.empty());
  // The directory ends with the platform's own separator, and EndsInSeparator agrees.
  EXPECT_EQ(dir.back(), platform::FolderSeparator());
  EXPECT_TRUE(platform::EndsInSeparator(dir));
  EXPECT_TRUE(fs::is_directory(dir));
}

}  // namespace
