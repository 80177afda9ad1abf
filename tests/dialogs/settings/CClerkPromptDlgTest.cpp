// The Interactive Clerk's prompt for one message as a user drives it: what it shows of a received
// and of a sent message, the rule it makes for the sender or for all recipients (a cancelled rule
// window keeps the prompt open), a failed save that is shown while the rule stays made, a body
// without text, and the delete choice without and with a Deleted Items folder.
#include <gtest/gtest.h>

#include "dialogs/settings/CClerkPromptDlg.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/FileFaults.h"
#include "tests/dialogs/settings/ClerkWindowTest.h"

namespace {

using platform::Desktop;

const int kFrom = 1069;
const int kSentTo = 1070;
const int kSubject = 1071;
const int kBody = 1151;
const int kDelete = 1153;
const int kStartWithRules = 1;

class CClerkPromptDlgTest : public zbtest::ClerkWindowTest {
 protected:
  // The prompt on the folder's only message, driven by the steps queued before.
  INT_PTR Run(CMapiFolder& role, BOOL bSentByMe) {
    Load(role, folder_, messages_);
    EXPECT_EQ(messages_.GetSize(), 1);
    CClerkPromptDlg dlg;
    Prepare(dlg, bSentByMe);
    dlg.SetupControls("ZB-IC.htm");
    return dlg.DoModal();
  }
  void Prepare(CClerkPromptDlg& dlg, BOOL bSentByMe) {
    dlg.m_pConfig = config_.get();
    dlg.m_pMessage = messages_[0];
    dlg.m_pStore = config_->m_Session.FindStore(folder_.m_StoreEntryID, NULL);
    dlg.m_bSentByMe = bSentByMe;
  }

  CMapiFolder folder_;
  CMapiMessagePtrArray messages_;
};

TEST_F(CClerkPromptDlgTest, ReceivedMessageIsShownAndItsRuleTakesTheSenderIntoTheOldMailFolder) {
  Deliver("", "Ann Lee <ann@x.test>", "Plans", 3, true, "Hello Ann",
          "Test User <test.user@example.com>, Carl Moss <carl@z.test>");
  driver_.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, kFrom), "Ann Lee (ann@x.test)");
    EXPECT_EQ(Desktop::ControlText(w, kSentTo), "Test User; Carl Moss");
    EXPECT_EQ(Desktop::ControlText(w, kSubject), "Plans");
    EXPECT_NE(Desktop::ControlText(w, kBody).find("Hello Ann"), std::string::npos);
    EXPECT_TRUE(GetWindowLongA(GetDlgItem(w, kBody), GWL_STYLE) & ES_READONLY);
    EXPECT_TRUE(zbtest::IsChecked(w, 150));
  });
  driver_.Click(IDOK);  // the preset choice: a rule
  driver_.Click(IDOK);  // the rule window as it opens
  EXPECT_EQ(Run(config_->m_InboxFolder, FALSE), IDOK);
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_TRUE(driver_.boxes.empty());

  ASSERT_EQ(config_->m_RuleList.GetCount(), 1);
  CKLVRule& rule = *config_->m_RuleList.GetRule(0);
  EXPECT_EQ(PeopleOf(rule), (std::pair<int, std::vector<std::string>>{0, {"ann@x.test"}}));
  EXPECT_TRUE(rule.m_TargetFolder.m_EntryID.IsEqual(config_->m_General.DefaultLocFolder.m_EntryID));
  EXPECT_EQ(config_->m_nStartPass, kStartWithRules);
  CString text;
  rule.ToString(text);
  EXPECT_NE(zbtest::RulesFileText(root_, config_.get()).find(std::string(text)), std::string::npos);
}

TEST_F(CClerkPromptDlgTest, SentMessageGetsARuleForAllItsRecipients) {
  Deliver("Sent Items", "Test User <test.user@example.com>", "Minutes", 3, true, "Agenda",
          "Carl Moss <carl@z.test>, Dora Fenn <dora@z.test>");
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, kFrom), "Test User"); });
  driver_.Click(IDOK);
  driver_.Click(IDCANCEL);  // the rule window: the prompt stays
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, kSubject), "Minutes"); });
  driver_.Click(IDOK);
  driver_.Click(IDOK);
  EXPECT_EQ(Run(config_->m_SentItemsFolder, TRUE), IDOK);
  EXPECT_FALSE(driver_.ranOut);
  ASSERT_EQ(config_->m_RuleList.GetCount(), 1);
  EXPECT_EQ(PeopleOf(*config_->m_RuleList.GetRule(0)),
            (std::pair<int, std::vector<std::string>>{1, {"carl@z.test", "dora@z.test"}}));
}

// The rule made without the prompt, as for "Accelerate Rule": a save that fails is shown, and
// the rule stays made.
TEST_F(CClerkPromptDlgTest, AFailedSaveIsShownAndTheRuleStaysCreated) {
  Deliver("", "Ann Lee <ann@x.test>", "Plans", 3);
  Load(config_->m_InboxFolder, folder_, messages_);
  CClerkPromptDlg dlg;
  Prepare(dlg, FALSE);
  driver_.Look([](HWND) { platform::FileFaults::Arm(ERROR_DISK_FULL, 0, -1); });
  driver_.Click(IDOK);  // the rule window
  EXPECT_TRUE(dlg.CreateRuleForMessage(FALSE));
  platform::FileFaults::Clear();
  EXPECT_EQ(config_->m_RuleList.GetCount(), 1);
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_EQ(driver_.boxes[0].rfind("The new Management Rule could not be saved.\n", 0), 0u) << driver_.boxes[0];
}

TEST_F(CClerkPromptDlgTest, MoveNowKeepsThePromptWhenTheBrowseIsCancelledAndMovesIntoTheFolderChosen) {
  Deliver("", "Ann Lee <ann@x.test>", "Plans", 3);
  driver_.Click(149);
  driver_.Click(IDOK);
  driver_.Click(IDCANCEL);  // the browse window
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, kSubject), "Plans"); });
  driver_.Click(IDOK);
  const std::string inbox = std::string(config_->m_Session.GetDefaultStore()->m_strName) + "\\Inbox";
  driver_.Then([inbox](HWND w) { return platform::DesktopControls::SelectTreeItem(w, 1010, inbox); });
  driver_.Click(1023);  // New, under the Inbox
  driver_.Type(1066, "Kept");
  driver_.Click(IDOK);
  driver_.Click(IDOK);  // the browse window
  EXPECT_EQ(Run(config_->m_InboxFolder, FALSE), IDOK);
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_TRUE(driver_.boxes.empty()) << driver_.boxes[0];
  EXPECT_EQ(Subjects(config_->m_InboxFolder), "");
  ASSERT_TRUE(config_->m_InboxFolder.LoadFolders(TRUE, TRUE));
  CMapiFolder* kept = config_->m_InboxFolder.FindSubfolderByName("Kept");
  ASSERT_NE(kept, nullptr);
  ASSERT_TRUE(config_->OpenFolder(kept, TRUE, 0));
  EXPECT_EQ(Subjects(*kept), "Plans");
  EXPECT_EQ(config_->m_RuleList.GetCount(), 0);
}

TEST_F(CClerkPromptDlgTest, MessageWithoutTextIsSaidSoAndDeleteNeedsTheDeletedItemsFolder) {
  zbtest::SaveMailFrom(config_->m_InboxFolder, "Plans", "ann@x.test");
  config_->m_DeletedItemsFolder.Close();
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, kBody), "<This messages does not have any text.>"); });
  driver_.Click(kDelete);
  driver_.Click(IDOK);
  driver_.Look([this](HWND) {
    EXPECT_EQ(driver_.boxes, (std::vector<std::string>{"Zorbel was not able to locate your Deleted Items folder.\n"
                                                       "Please close and restart your Microsoft Outlook application."}));
    EXPECT_TRUE(config_->OpenFolder(&config_->m_DeletedItemsFolder, TRUE, 0));
  });
  driver_.Click(IDOK);
  EXPECT_EQ(Run(config_->m_InboxFolder, FALSE), IDOK);
  EXPECT_EQ(Subjects(config_->m_InboxFolder), "");
  EXPECT_EQ(Subjects(config_->m_DeletedItemsFolder), "Plans");
}

}  // namespace
