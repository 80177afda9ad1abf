// The general operations log: one line per call, its two forms, and when it starts afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/CConfigZB.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace {

class OperationsLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::SetDataFolder("C:\\Data");
    std::filesystem::create_directories(folder_);
  }

  std::string Read(const char* name = "ZB - General Operations.log") {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void WriteBytes(size_t size) {
    std::ofstream out(log_, std::ios::binary);
    out << std::string(size, 'x');
  }
  static int CountLines(const std::string& text) {
    int n = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
  }

  zbtest::ScopedTestRoot root_;
  std::filesystem::path folder_ = root_.Path() / "drive_c" / "Data";
  std::filesystem::path log_ = folder_ / "ZB - General Operations.log";
};

TEST_F(OperationsLogTest, OneLinePerCallInBothForms) {
  CConfigZB config;
  EXPECT_EQ(std::string(config.GetLogFileName()), "C:\\Data\\ZB - General Operations.log");
  config.WriteLog("first\nsecond\nthird");
  std::string text = Read();
  EXPECT_EQ(CountLines(text), 1);
  EXPECT_NE(text.find(": first; second; third\r\n"), std::string::npos) << text;

  config.m_General.bDebugGeneral = TRUE;
  config.m_strProfileName = "Work";
  config.WriteLog("verbose");
  text = Read();
  EXPECT_NE(text.find(": " + std::string(config.m_strInstanceTag) + " : Work : verbose\r\n"), std::string::npos) << text;
  EXPECT_EQ(config.m_strInstanceTag.GetLength(), 4);
  EXPECT_NE(CConfigZB().m_strInstanceTag, config.m_strInstanceTag);

  config.WriteLog("elsewhere", "C:\\Data\\other.log");
  EXPECT_NE(Read("other.log").find("elsewhere"), std::string::npos);
}

TEST_F(OperationsLogTest, StartsAfreshPastItsLimitOrOnAnotherDay) {
  CConfigZB config;
  // 150 KB: past the limit without DEBUG settings, within it with one of them.
  WriteBytes(150 * 1024);
  config.m_General.bDebugMonthly = TRUE;
  config.WriteLog("kept");
  EXPECT_GT(std::filesystem::file_size(log_), 150u * 1024);
  config.m_General.bDebugMonthly = FALSE;
  config.WriteLog("restarted");
  std::string text = Read();
  EXPECT_EQ(CountLines(text), 1);
  EXPECT_EQ(text.find('x'), std::string::npos);

  // Last written yesterday: started afresh.
  std::filesystem::last_write_time(log_, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24));
  config.WriteLog("today");
  text = Read();
  EXPECT_EQ(CountLines(text), 1);
  EXPECT_NE(text.find("today"), std::string::npos);
}

}  // namespace
