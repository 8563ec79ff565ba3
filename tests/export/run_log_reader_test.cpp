// Following a migration's logs back from the newest to the first, and the
// logs that are refused. The logs are written by TLogger, as a run writes them.
#include "export/run_log_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "log/log_unit.h"
#include "platform/text_codec.h"

namespace {

std::string W(const std::string& utf8) { return platform::Utf8ToCp1251(utf8); }

// A log file of its own per test, written line by line as a run writes it.
class RunLogReaderTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const std::string& file : FFiles) std::filesystem::remove(file);
  }

  // A fresh file name, removed after the test.
  std::string NewName() {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("halvex_runlog_" + std::to_string(::getpid()) +
                                                   "_" + std::to_string(FFiles.size()) + ".log"))
            .string();
    std::filesystem::remove(file);
    FFiles.push_back(file);
    return file;
  }

  std::string Log(const std::vector<std::string>& utf8_lines) { return Log(utf8_lines, NewName()); }
  std::string Log(const std::vector<std::string>& utf8_lines, const std::string& file) {
    TLogger logger(file);
    for (const std::string& line : utf8_lines) logger.AddLine(W(line));
    return file;
  }

  // The five lines of an answered exchange.
  static std::vector<std::string> Answered(const std::string& path, const std::string& document,
                                           const std::string& response) {
    return {"URI: " + path + "       PARAMS: " + document, "RESPONSE TEXT: HTTP/1.0 200 OK", " ",
            response, " "};
  }

  std::vector<std::string> FFiles;
};

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kCreate = "restapi/objects/create-standalone/";

TEST_F(RunLogReaderTest, AChainOfResumesLeadsFromTheNewestLogToTheFirst) {
  const std::string first = Log(Answered(kCreate, "{\"extId\": 1}", "{\"id\": 1000}"));
  // A request before the resume line: the log names no resumed log.
  const std::string second =
      Log(std::vector<std::string>{"ПРОДОЛЖЕНИЕ ПЕРЕНОСА ПО ЖУРНАЛУ: " + first,
                                   "ПРОДОЛЖАЕМ ОБЪЕКТ 1/1 (№ 1)"} +
          Answered(kCreate, "{\"extId\": 2}", "{\"id\": 1001}"));
  const std::string third =
      Log(std::vector<std::string>{"ПРОДОЛЖЕНИЕ ПЕРЕНОСА ПО ЖУРНАЛУ: " + second});
  EXPECT_EQ(LogChain(third), (std::vector<std::string>{third, second, first}));
  const std::string late =
      Log(Answered(kCreate, "{}", "{}") +
          std::vector<std::string>{"ПРОДОЛЖЕНИЕ ПЕРЕНОСА ПО ЖУРНАЛУ: " + first});
  EXPECT_EQ(LogChain(late), std::vector<std::string>{late});
}

TEST_F(RunLogReaderTest, LogsThatCannotBeReadAreRefusedNamingTheFile) {
  const std::string plain = NewName();
  std::ofstream(plain, std::ios::binary) << "Carvelmontrade 1.0.16\r\nno stamp here\r\n";
  const std::string loop = NewName();
  Log({"ПРОДОЛЖЕНИЕ ПЕРЕНОСА ПО ЖУРНАЛУ: " + loop}, loop);
  const std::string missing = "/nonexistent/Log_01_01_2024_00-00-00.log";
  for (const std::string& file : {plain, loop, missing}) {
    try {
      LogChain(file);
      ADD_FAILURE() << file << " was read";
    } catch (const ERunLogError& error) {
      EXPECT_EQ(std::string(error.what()).rfind(file, 0), 0u) << error.what();
    }
  }
}

}  // namespace
