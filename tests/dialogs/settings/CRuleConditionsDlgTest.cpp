// The Conditions window as a user drives it: the catalogue's rows, the refusals of OK, a value
// set through a link, and Cancel leaving the opener's rule as it was.
#include <gtest/gtest.h>

#include "dialogs/settings/CRuleConditionsDlg.h"
#include "platform/win/DesktopControls.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace {

using platform::DesktopControls;

// Opens the Conditions window on a rule the test owns, in conditions or in exceptions mode, with
// the user's steps queued beforehand on driver_. The window edits a copy: OK checks the ticked
// entries and hands them back, and Cancel drops them. A catalogue position serves as the row
// number in the list and as the index into m_Conditions and m_Exceptions, so the constants fit all
// three.
const int kList = 1127;
const int kDescription = 1030;
// Catalogue positions: "from", "sent to", words in the subject.
const int kFrom = 0;
const int kSentTo = 1;
const int kSubjectWords = 7;

class CRuleConditionsDlgTest : public zbtest::RuleWindowTest {
 protected:
  INT_PTR Run(CKLVRule& rule, BOOL bExceptions) {
    CRuleConditionsDlg dlg(NULL);
    dlg.m_pConfig = config_.get();
    // Set before SetupControls, which is given the rule to show.
    dlg.m_bExceptionsMode = bExceptions;
    dlg.SetupControls(&rule);
    return dlg.DoModal();
  }
  // Gives an entry its value without opening the picker, so that OK finds it configured.
  static void GivePerson(CKLVRuleCondition& c) {
    CMailUser* pUser = c.m_People.AddUser();
    pUser->m_strDisplayName = "Carol";
    pUser->m_strEmailAddress = "carol@example.com";
    pUser->m_strAddressType = "SMTP";
  }
};

TEST_F(CRuleConditionsDlgTest, RowsShowTheCatalogueAndTheTitleStaysInExceptionsMode) {
  CKLVRule rule;
  MakeRule(rule, kFrom);
  for (BOOL bExceptions : {FALSE, TRUE}) {
    driver_.Look([bExceptions](HWND w) {
      char caption[64] = {};
      GetWindowTextA(w, caption, sizeof caption);
      EXPECT_EQ(std::string(caption), "Conditions");
      std::vector<std::string> rows = zbtest::ListTexts(w, kList);
      // Ends this step if the number of rows is wrong, since the lines below index into the
      // vector.
      ASSERT_EQ(rows.size(), 21u);
      const std::string prefix = bExceptions ? "except " : "";
      EXPECT_EQ(rows[0], prefix + "from 'people or distribution list'");
      EXPECT_EQ(rows[2], prefix + "where my name is in the To box");
      EXPECT_EQ(rows[kSubjectWords], prefix + "with 'specific words' in the subject");
      EXPECT_EQ(zbtest::IsChecked(w, 0), false);
      // The state image index sits in bits 12 to 15; in a list with check boxes 1 is unticked and
      // 2 is ticked. "From" is in use as a condition but not as an exception, hence 2 in the first
      // round and 1 in the second.
      EXPECT_EQ(SendDlgItemMessageA(w, kList, LVM_GETITEMSTATE, 0, LVIS_STATEIMAGEMASK) >> 12, bExceptions ? 1 : 2)
          << "the rows in use are ticked";
    });
    driver_.Click(IDCANCEL);
    EXPECT_EQ(Run(rule, bExceptions), IDCANCEL);
  }
}

TEST_F(CRuleConditionsDlgTest, OkRefusesPeopleBothWaysAndEntriesLeftUnconfigured) {
  CKLVRule rule;
  MakeRule(rule, kFrom);
  GivePerson(rule.m_Conditions[kFrom]);
  const CString before = Text(rule);
  // "From" and "sent to" ticked together: allowed while editing, refused by OK.
  driver_.Then([](HWND w) { return DesktopControls::CheckListItem(w, kList, kSentTo); });
  driver_.Click(IDOK);
  // The same call again takes the tick off, so the second refusal comes from the unconfigured
  // subject words and not from the people check.
  driver_.Then([](HWND w) { return DesktopControls::CheckListItem(w, kList, kSentTo); });
  driver_.Then([](HWND w) { return DesktopControls::CheckListItem(w, kList, kSubjectWords); });
  driver_.Click(IDOK);
  driver_.Click(IDCANCEL);
  EXPECT_EQ(Run(rule, FALSE), IDCANCEL);
  ASSERT_EQ(driver_.boxes.size(), 2u);
  EXPECT_EQ(driver_.boxes[0],
            "'Received From' and 'Sent To' conditions cannot be used at the same time in a Management Rule.");
  EXPECT_EQ(driver_.boxes[1], "The condition 'with specific words in the subject' has not been configured.");
  EXPECT_EQ(Text(rule), before) << "Cancel leaves the opener's rule as it was";
}

TEST_F(CRuleConditionsDlgTest, AnExceptionIsConfiguredThroughItsLinkAndOkHandsTheCopyBack) {
  CKLVRule rule;
  MakeRule(rule, kSentTo);
  GivePerson(rule.m_Conditions[kSentTo]);
  // A "from" exception beside a "sent to" condition passes the people check.
  rule.m_Exceptions[kFrom].m_bInUse = TRUE;
  GivePerson(rule.m_Exceptions[kFrom]);
  driver_.Then([](HWND w) { return DesktopControls::CheckListItem(w, kList, kSubjectWords); });
  // Refused, as the new exception has no words yet; the window stays open for the link.
  driver_.Click(IDOK);
  // Lines: read state, the condition, the two exceptions, folder, age.
  driver_.Then(zbtest::ClickLink(kDescription, 3));
  // Typed into the window the link opened, which has an OK of its own.
  driver_.Type(1066, "invoice");
  driver_.Click(IDOK);
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription)[3], "     or except with 'invoice' in the subject");
  });
  // This OK is accepted: the one box recorded belongs to the refused one before.
  driver_.Click(IDOK);
  ASSERT_EQ(Run(rule, TRUE), IDOK);
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_EQ(driver_.boxes[0], "The exception 'except with specific words in the subject' has not been configured.");
  EXPECT_TRUE(rule.m_Exceptions[kSubjectWords].m_bInUse);
  EXPECT_EQ(rule.m_Exceptions[kSubjectWords].m_strWords, "invoice");
}

}  // namespace
