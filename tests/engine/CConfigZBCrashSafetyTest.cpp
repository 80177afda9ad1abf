// Crash safety of the Management Rules pass: every store statement of a pass failed in turn,
// and the pass's process killed at many moments, leave every message in exactly one folder, and
// the next pass goes on and finishes the work.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <map>

#include "platform/mapi/MapiFaults.h"
#include "rules/CKLVRule.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

class CrashSafetyTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    Open();
    CMapiFolder* lists = nullptr;
    ASSERT_TRUE(store_->CreateSubfolder("Lists", &lists, FALSE, nullptr, TRUE));
    CKLVRule rule;
    rule.InitConditions();
    rule.m_TargetFolder.m_EntryID.Copy(lists->m_EntryID);
    rule.m_TargetFolder.m_StoreEntryID.Copy(lists->m_StoreEntryID);
    rule.m_TargetFolder.m_strName = "Lists";
    rule.FindCondition(0)->m_bInUse = TRUE;
    rule.FindCondition(0)->m_People.AddUser()->m_strEmailAddress = "*@lists.test";
    CString text;
    ASSERT_TRUE(rule.ToString(text));
    ASSERT_NE(config_->m_RuleList.AddRuleFromString(&config_->m_Session, "ZB", text), nullptr);
    ASSERT_TRUE(config_->InitFolders());
    config_->m_General.ProcessFolders.RemoveAt(1);  // the Inbox only
    lists_ = store_->FindSubfolderByName("Lists");
  }

  // Each subject with the number of folders (Inbox or Lists) that hold it.
  std::map<std::string, int> Where(int* inLists) {
    std::map<std::string, int> seen;
    *inLists = 0;
    for (CMapiFolder* folder : {&config_->m_InboxFolder, lists_}) {
      folder->ClearMessages();
      EXPECT_TRUE(folder->UpdateMessages(NULL)) << folder->GetStatusText();
      for (int i = 0; i < folder->GetMessageCount(); ++i) ++seen[std::string(folder->GetMessage(i)->m_strSubject)];
      if (folder == lists_) *inLists = folder->GetMessageCount();
      folder->ClearMessages();
    }
    return seen;
  }
  void ExpectEachOnce(const std::map<std::string, int>& seen, size_t delivered, const std::string& when) {
    EXPECT_EQ(seen.size(), delivered) << when;
    for (const auto& [subject, count] : seen) EXPECT_EQ(count, 1) << subject << " " << when;
  }

  CMapiFolder* lists_ = nullptr;
};

TEST_F(CrashSafetyTest, EveryStoreStatementOfAPassFailedInTurnLosesAndDoublesNothing) {
  // The statements of a pass that moves one message.
  Deliver("", "a@lists.test", "Probe", 10);
  platform::MapiFaults::Clear();
  ASSERT_TRUE(config_->ProcessRules(NULL, FALSE));
  const int statements = platform::MapiFaults::Calls("StoreDb::Statement");
  ASSERT_GT(statements, 3);
  size_t delivered = 1;
  for (int step = 0; step < statements; ++step) {
    Deliver("", "a@lists.test", "Step " + std::to_string(step), 10);
    Deliver("", "b@other.test", "Other " + std::to_string(step), 10);
    delivered += 2;
    platform::MapiFault fault;
    fault.hr = MAPI_E_DISK_ERROR;
    fault.error = "disk error";
    fault.skip = step;
    fault.times = 1;
    platform::MapiFaults::Arm("StoreDb::Statement", fault);
    config_->ProcessRules(NULL, FALSE);
    platform::MapiFaults::Clear();
    int inLists = 0;
    ExpectEachOnce(Where(&inLists), delivered, "after failing statement " + std::to_string(step));
  }
  // The next pass moves whatever a failure left behind.
  ASSERT_TRUE(config_->ProcessRules(NULL, FALSE));
  int inLists = 0;
  ExpectEachOnce(Where(&inLists), delivered, "at the end");
  EXPECT_EQ(inLists, statements + 1);
}

TEST_F(CrashSafetyTest, PassKilledAtManyMomentsLeavesEachMessageInOneFolderAndTheNextGoesOn) {
  const int kMessages = 90;
  for (int i = 0; i < kMessages; ++i)
    Deliver("", i % 3 == 0 ? "news@lists.test" : "friend@example.org", "Mail " + std::to_string(i), 10);
  ASSERT_TRUE(config_->WriteAll());
  int kills = zbtest::KillPassAtManyMoments("rules", [&](const std::string& when) {
    int inLists = 0;
    ExpectEachOnce(Where(&inLists), kMessages, when);
  });
  EXPECT_GE(kills, 5);
  int status = zbtest::RunPassChild("rules", -1);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int inLists = 0;
  ExpectEachOnce(Where(&inLists), kMessages, "at the end");
  EXPECT_EQ(inLists, kMessages / 3);
}

}  // namespace
