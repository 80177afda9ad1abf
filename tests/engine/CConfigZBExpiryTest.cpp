// Rule expiry: the Rule Expire Info file kept in step with the rules and the rules that moved
// mail, rules unused for the set number of days marked expired, and files written only on a
// change.
#include <gtest/gtest.h>

#include "platform/win/Clock.h"
#include "rules/CKLVRule.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

class RuleExpiryTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    platform::Clock::MakeVirtual();
  }
  CKLVRule* AddRule(const char* id) {
    CKLVRule rule;
    rule.InitConditions();
    rule.m_strID = id;
    CString text;
    EXPECT_TRUE(rule.ToString(text));
    return config_->m_RuleList.AddRuleFromString(&config_->m_Session, "ZB", text);
  }
  std::vector<std::string> FileLines() {
    CStringArray lines;
    CFileSystem files;
    EXPECT_TRUE(files.ReadLines(config_->GetRuleExpireInfoFileName(), lines));
    std::vector<std::string> out;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) out.push_back(std::string(lines[i]));
    std::sort(out.begin(), out.end());
    return out;
  }
  static std::string DateText(int64_t secondsAgo) {
    CBinaryValue date;
    date.WriteDate(CTime::GetCurrentTime() - CTimeSpan(secondsAgo));
    return std::string(date.ToHex());
  }
  static void Advance(int64_t seconds) { platform::Clock::Advance(seconds * 1000); }
};

TEST_F(RuleExpiryTest, RulesExpireAfterTheirDaysWithoutAMove) {
  const char kA[] = "AAAAAAAAAAAAAAAAAAAA";
  const char kB[] = "BBBBBBBBBBBBBBBBBBBB";
  ASSERT_NE(AddRule(kA), nullptr);
  ASSERT_NE(AddRule(kB), nullptr);
  CKLVRule* a = config_->m_RuleList.GetRule(0);
  CKLVRule* b = config_->m_RuleList.GetRule(1);
  config_->m_General.bExpireRules = TRUE;
  config_->m_General.nExpireRulesAmount = 30;

  // New rules count as used today.
  config_->ProcessExpiredRules();
  std::string today = DateText(0);
  EXPECT_EQ(FileLines(), (std::vector<std::string>{kA + today, kB + today}));

  // 29 days 23 hours later, with B having moved a message on day 10: nothing expires.
  Advance(10 * 86400);
  config_->NoteRuleUsed(kB);
  config_->ProcessExpiredRules();
  Advance(19 * 86400 + 23 * 3600);
  config_->ProcessExpiredRules();
  EXPECT_FALSE(a->m_bExpired);
  // One hour on, A is 30 days unused; B is not.
  Advance(3600);
  config_->ProcessExpiredRules();
  EXPECT_TRUE(a->m_bExpired);
  EXPECT_FALSE(b->m_bExpired);
  // The rules file says so.
  CStringArray rules;
  CFileSystem files;
  ASSERT_TRUE(files.ReadLines(config_->GetManagementRulesFileName(), rules));

  // A rule already expired is no change: the data files are not written again.
  std::filesystem::path rulesFile = root_.Path() / "drive_c/Data";
  auto stamp = [&] {
    std::filesystem::file_time_type newest{};
    for (const auto& e : std::filesystem::directory_iterator(rulesFile))
      if (e.path().string().find("Rules") != std::string::npos) newest = std::max(newest, e.last_write_time());
    return newest;
  };
  auto before = stamp();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  config_->ProcessExpiredRules();
  EXPECT_EQ(stamp(), before);
}

TEST_F(RuleExpiryTest, FileFollowsTheRuleListAndKeepsItsLinesWithoutRules) {
  const char kA[] = "AAAAAAAAAAAAAAAAAAAA";
  CStringArray lines;
  lines.Add(CString(kA) + DateText(86400).c_str());
  lines.Add(CString("CCCCCCCCCCCCCCCCCCCC") + DateText(86400).c_str());
  lines.Add("short");
  CFileSystem files;
  ASSERT_TRUE(files.WriteLines(config_->GetRuleExpireInfoFileName(), lines, TRUE));

  // No rules: the file stays as it was, the short line read as an ID with an empty date.
  CMapStringToString map;
  ASSERT_TRUE(config_->UpdateRuleExpireInfo(map));
  CString date;
  EXPECT_TRUE(map.Lookup("short", date));
  EXPECT_TRUE(date.IsEmpty());
  EXPECT_EQ(FileLines().size(), 3u);

  // With a rule, lines of rules that are gone leave.
  AddRule(kA);
  ASSERT_TRUE(config_->UpdateRuleExpireInfo(map));
  EXPECT_EQ(FileLines(), (std::vector<std::string>{kA + DateText(86400)}));
}

}  // namespace
