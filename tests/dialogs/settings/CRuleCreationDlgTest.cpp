// The rule creation window as a user drives it: the refusal of an entry left unconfigured,
// a folder chosen through Browse with the proposed name of the rule's one person, the age
// under an administrator's limit in hours, and Cancel leaving the caller's rule and its open
// folder as they were.
#include <gtest/gtest.h>

#include "dialogs/settings/CRuleCreationDlg.h"
#include "platform/win/DesktopControls.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace {

using platform::Desktop;
using platform::DesktopControls;

const int kFolderText = 1125;
const int kBrowse = 3;
const int kOwnAge = 1146;
const int kAmount = 1000;
const int kUnit = 1004;
const int kConditions = 4;
const int kExceptions = 5;
const int kDescription = 1030;
const int kFrom = 0;
const int kSubjectWords = 7;

class CRuleCreationDlgTest : public zbtest::RuleWindowTest {
 protected:
  void SetUp() override {
    RuleWindowTest::SetUp();
    MakeRule(rule_, kFrom);
    CMailUser* pUser = rule_.m_Conditions[kFrom].m_People.AddUser();
    pUser->m_strDisplayName = "Carol";
    pUser->m_strEmailAddress = "carol@example.com";
    pUser->m_strAddressType = "SMTP";
    rule_.m_TargetFolder.CopyIdentity(*store_->FindSubfolderByName("Inbox"));
    ASSERT_TRUE(config_->OpenFolder(&rule_.m_TargetFolder, FALSE, 0));
  }
  INT_PTR Run() {
    CRuleCreationDlg dlg(NULL);
    dlg.SetupControls(config_.get(), &rule_);
    return dlg.DoModal();
  }
  CKLVRule rule_;
};

TEST_F(CRuleCreationDlgTest, OkRefusesAnEntryLeftUnconfiguredUntilItIsUnticked) {
  struct Case {
    BOOL bException;
    const char* refusal;
  } cases[] = {
      {FALSE, "The condition 'with specific words in the subject' has not been configured."},
      {TRUE, "The exception 'except with specific words in the subject' has not been configured."},
  };
  for (const Case& c : cases) {
    driver_.boxes.clear();
    // As New in the "sent" view does: an entry put in use without its value.
    (c.bException ? rule_.m_Exceptions : rule_.m_Conditions)[kSubjectWords].m_bInUse = TRUE;
    const CString before = Text(rule_);
    driver_.Click(IDOK);
    driver_.Click(c.bException ? kExceptions : kConditions);
    driver_.Then([](HWND w) { return DesktopControls::CheckListItem(w, 1127, kSubjectWords); });
    driver_.Click(IDOK);
    driver_.Look([](HWND w) {
      EXPECT_EQ(zbtest::DescriptionLines(w, kDescription),
                (std::vector<std::string>{"Move messages I have read", "from Carol", "to the folder Inbox",
                                          "when they are the default age"}));
    });
    driver_.Click(IDOK);
    ASSERT_EQ(Run(), IDOK);
    ASSERT_EQ(driver_.boxes.size(), 1u);
    EXPECT_EQ(driver_.boxes[0], c.refusal);
    EXPECT_NE(Text(rule_), before);
    EXPECT_FALSE((c.bException ? rule_.m_Exceptions : rule_.m_Conditions)[kSubjectWords].m_bInUse);
  }
}

TEST_F(CRuleCreationDlgTest, BrowseProposesThePersonsNameAndOkHandsTheFolderOver) {
  driver_.Click(kBrowse);
  driver_.Click(1023);  // New
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, 1066), "Carol"); });
  driver_.Click(IDOK);
  driver_.Click(IDOK);
  driver_.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, kFolderText), "Carol");
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription)[2], "to the folder Carol");
  });
  driver_.Click(kOwnAge);
  driver_.Type(kAmount, "0");
  driver_.Then([](HWND w) { return Desktop::Select(w, kUnit, 0); });
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription)[3], "when they are at least 0 hours old");
  });
  driver_.Click(IDOK);
  ASSERT_EQ(Run(), IDOK);
  EXPECT_EQ(rule_.m_TargetFolder.m_strName, "Carol");
  EXPECT_TRUE(rule_.m_TargetFolder.IsOpen());
  EXPECT_TRUE(rule_.m_bOwnAge);
  EXPECT_EQ(rule_.m_nAmount, 0);
  EXPECT_EQ(rule_.m_nAgeUnit, 0);
}

TEST_F(CRuleCreationDlgTest, CancelLeavesTheRuleAndItsOpenFolderAsTheyWere) {
  const CString before = Text(rule_);
  IMAPIFolder* pOpen = rule_.m_TargetFolder.m_pFolder;
  config_->m_Admin.bForceOldMailDays = TRUE;
  config_->m_General.nDefaultOldAmount = 12;
  config_->m_General.nDefaultOldType = 0;
  driver_.Click(kOwnAge);
  driver_.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, kUnit), "hour(s)");
    EXPECT_FALSE(zbtest::IsEnabled(w, kUnit));
  });
  driver_.Then([](HWND w) { return DesktopControls::Spin(w, 1003, 50); });
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, kAmount), "12"); });
  driver_.Click(kBrowse);
  driver_.Then([this](HWND w) {
    return DesktopControls::SelectTreeItem(w, 1010, std::string(store_->m_strName) + "\\Sent Items");
  });
  driver_.Click(IDOK);
  driver_.Click(kConditions);
  driver_.Then([](HWND w) { return DesktopControls::CheckListItem(w, 1127, kFrom); });
  driver_.Click(IDOK);
  driver_.Click(IDCANCEL);
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_EQ(Text(rule_), before);
  EXPECT_EQ(rule_.m_TargetFolder.m_pFolder, pOpen);
  int count = -1;
  EXPECT_TRUE(rule_.m_TargetFolder.GetContentsCount(&count)) << "the folder stays usable";
}

}  // namespace
