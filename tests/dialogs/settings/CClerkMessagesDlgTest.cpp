// The Interactive Clerk's window of the messages found for one correspondent: its rows and the
// preview of the selected one, the delete choice emptying the list into Deleted Items or, when a
// move fails, leaving the window open on the rest, and the rule made with the window or at once,
// where a failed save is logged and the rule stays made.
#include <gtest/gtest.h>

#include "platform/mapi/ScopedMapiFault.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/FileFaults.h"
#include "tests/dialogs/settings/ClerkWindowTest.h"

namespace {

using platform::Desktop;

const int kList = 1126;
const int kBody = 1151;
const int kDelete = 1153;

class CClerkMessagesDlgTest : public zbtest::ClerkWindowTest {
 protected:
  void SetUp() override {
    zbtest::ClerkWindowTest::SetUp();
    for (const char* subject : {"Note 1", "Note 2", "Note 3"})
      Deliver("", "Ann Lee <ann@x.test>", subject, 20, true, std::string("Body of ") + subject);
    Load(config_->m_InboxFolder, folder_, messages_);
    ASSERT_EQ(messages_.GetSize(), 3);
    dlg_.m_pConfig = config_.get();
    dlg_.m_pFolder = &folder_;
    dlg_.m_pMessages = &messages_;
  }

  CMapiFolder folder_;
  CMapiMessagePtrArray messages_;
  CClerkMessagesDlg dlg_;
};

TEST_F(CClerkMessagesDlgTest, RowsShowTheCorrespondentAndDeleteEmptiesTheListIntoDeletedItems) {
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::ListTexts(w, kList), std::vector<std::string>(3, "Ann Lee (ann@x.test)"));
    EXPECT_EQ(Desktop::ControlText(w, kBody).rfind("Body of Note ", 0), 0u) << Desktop::ControlText(w, kBody);
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(w, kBody), GWL_STYLE) & ES_READONLY);
  });
  driver_.Click(kDelete);
  driver_.Click(IDOK);
  dlg_.SetupControls();
  EXPECT_EQ(dlg_.DoModal(), IDOK);
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_FALSE(dlg_.m_bCreated);
  EXPECT_EQ(messages_.GetSize(), 0);
  EXPECT_EQ(Subjects(config_->m_InboxFolder), "");
  EXPECT_EQ(Subjects(config_->m_DeletedItemsFolder), "Note 1,Note 2,Note 3");
}

// The messages go last first; the first failure is shown and leaves the window open on the rest.
TEST_F(CClerkMessagesDlgTest, AFailedMoveLeavesTheWindowOpenOnTheMessagesNotMoved) {
  platform::MapiFault fault;
  fault.hr = MAPI_E_DISK_ERROR;
  fault.skip = 2;
  platform::ScopedMapiFault failing("IMAPIFolder::CopyMessages", fault);
  driver_.Click(kDelete);
  driver_.Click(IDOK);
  driver_.Look([this](HWND w) {
    EXPECT_EQ(driver_.boxes.size(), 1u);
    EXPECT_EQ(zbtest::ListTexts(w, kList).size(), 1u);
  });
  driver_.Click(IDCANCEL);
  dlg_.SetupControls();
  EXPECT_EQ(dlg_.DoModal(), IDCANCEL);
  EXPECT_FALSE(driver_.ranOut);
  ASSERT_EQ(messages_.GetSize(), 1);
  const std::string kept(messages_[0]->m_strSubject);
  EXPECT_EQ(Subjects(config_->m_InboxFolder), kept);
  std::string moved;
  for (const char* subject : {"Note 1", "Note 2", "Note 3"})
    if (kept != subject) moved += (moved.empty() ? "" : ",") + std::string(subject);
  EXPECT_EQ(Subjects(config_->m_DeletedItemsFolder), moved);
}

TEST_F(CClerkMessagesDlgTest, TheRuleIsMadeWithTheWindowOrAtOnceWhereAFailedSaveIsLogged) {
  driver_.Click(IDOK);  // the preset choice: a rule
  driver_.Click(IDOK);  // the rule window
  dlg_.SetupControls();
  EXPECT_EQ(dlg_.DoModal(), IDOK);
  EXPECT_TRUE(dlg_.m_bCreated);
  ASSERT_EQ(config_->m_RuleList.GetCount(), 1);
  EXPECT_EQ(PeopleOf(*config_->m_RuleList.GetRule(0)), (std::pair<int, std::vector<std::string>>{0, {"ann@x.test"}}));

  // At once, into a folder given, with the mirror rule added: the save fails and is logged.
  CClerkMessagesDlg automatic;
  automatic.m_pConfig = config_.get();
  automatic.m_pFolder = &folder_;
  automatic.m_pMessages = &messages_;
  platform::FileFaults::Arm(ERROR_DISK_FULL, 0, 1);
  EXPECT_TRUE(automatic.CreateRuleForMessages(FALSE, &config_->m_SentItemsFolder, 2));
  platform::FileFaults::Clear();
  EXPECT_TRUE(automatic.m_bCreated);
  ASSERT_EQ(config_->m_RuleList.GetCount(), 3);
  EXPECT_TRUE(config_->m_RuleList.GetRule(1)->m_TargetFolder.m_EntryID.IsEqual(config_->m_SentItemsFolder.m_EntryID));
  EXPECT_EQ(PeopleOf(*config_->m_RuleList.GetRule(2)).first, 1);
  EXPECT_TRUE(driver_.boxes.empty());
  bool logged = false;
  for (const std::string& line : LogMessages())
    logged = logged || line.rfind("The new Management Rule could not be saved: ", 0) == 0;
  EXPECT_TRUE(logged);

  CClerkMessagesDlg none;
  CMapiMessagePtrArray empty;
  none.m_pConfig = config_.get();
  none.m_pMessages = &empty;
  EXPECT_FALSE(none.CreateRuleForMessages(FALSE, NULL, 0));
}

}  // namespace
