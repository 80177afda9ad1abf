// The general operations log: one line per call, its two forms, and when it starts afresh.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/CConfigZB.h"
#include "platform/win/Clock.h"
#include "tests/engine/OperationsLogFixture.h"

namespace {

class OperationsLogTest : public zbtest::OperationsLogFixture {
 protected:
  void WriteBytes(size_t size) {
    std::ofstream out(log_, std::ios::binary);
    out << std::string(size, 'x');
  }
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

// On a virtual clock the log's own write time is virtual too: the lines of one virtual day stay
// together, and the first write of the next day starts the log afresh.
TEST_F(OperationsLogTest, OnAVirtualClockKeepsTheDaysLinesUntilTheNextDay) {
  const int64_t noon = 1796126400LL * 1000000;  // 2026-12-01 12:00 UTC
  platform::Clock::MakeVirtual(noon);
  struct Restore {
    ~Restore() { platform::Clock::MakeReal(); }
  } restore;
  CConfigZB config;
  config.WriteLog("first day, noon");
  platform::Clock::Advance(6 * 3600 * 1000);
  config.WriteLog("first day, evening");
  std::string text = Read();
  EXPECT_EQ(CountLines(text), 2) << text;
  EXPECT_NE(text.find("12/1/2026"), std::string::npos) << text;

  platform::Clock::Advance(12 * 3600 * 1000);
  config.WriteLog("second day");
  text = Read();
  EXPECT_EQ(CountLines(text), 1) << text;
  EXPECT_NE(text.find("12/2/2026"), std::string::npos) << text;
  EXPECT_NE(text.find("second day"), std::string::npos) << text;
}

}  // namespace
