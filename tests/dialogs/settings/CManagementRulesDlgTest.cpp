// The Management Rules window as a user drives it: the views and their counts, the buttons for
// several selected rules, rename and delete, New in the "sent" view refused until its condition
// is configured, a rule saved without a target folder listed as incomplete, Cancel and Escape
// leaving the rules file as it was, the mirror rule offered with a new people rule and again when
// it is deleted, and the two settings pages.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dialogs/settings/CManagementRulesDlg.h"
#include "platform/win/DesktopControls.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace {

using platform::Desktop;
using platform::DesktopControls;
using zbtest::OnPage;

// Plays whole sessions of the rules window: a test fills config_, queues steps on driver_, and Run
// opens the window, where the steps are carried out in order. The creation, rename and settings
// steps belong to the same script, so the order of the queued lines is the order of the user's
// actions, and a step must match the window open at that moment. Look steps check the state
// midway; what is left in config_, in driver_.boxes and in the rules file is checked after Run.
// Steps wrapped in OnPage get the open tab page instead of the window itself.
const int kTab = 1009;
const int kView = 1186;
const int kRuleList = 1022;
const int kNew = 1023;
const int kModify = 1024;
const int kRename = 1025;
const int kDelete = 1026;
const int kMoveUp = 1027;
const int kMoveDown = 1028;
const int kSuspend = 1029;
const int kDescription = 1030;

// A count of 0 or CB_ERR (-1) skips the loop and gives an empty vector. CB_GETLBTEXT copies
// without being told the buffer's size, so a row must stay under 128 characters.
std::vector<std::string> ComboTexts(HWND page, int id) {
  std::vector<std::string> texts;
  const int count = int(SendDlgItemMessageA(page, id, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    char text[128] = {};
    SendDlgItemMessageA(page, id, CB_GETLBTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    texts.push_back(text);
  }
  return texts;
}

class CManagementRulesDlgTest : public zbtest::RuleWindowTest {
 protected:
  void SetUp() override {
    RuleWindowTest::SetUp();
    config_->InitFolders();
  }
  // A rule with its name, subject words or (sentTo) a person it was sent to, and the Inbox as
  // its target unless it has none.
  void AddRule(const char* name, const char* words, bool sentTo = false, bool withFolder = true) {
    CKLVRule rule;
    // Condition 1 is the people a message was sent to, 7 the words in the subject; the matching
    // entry is filled below so that the rule counts as configured.
    MakeRule(rule, sentTo ? 1 : 7);
    rule.m_strDescription = name;
    if (sentTo) {
      CMailUser* pUser = rule.m_Conditions[1].m_People.AddUser();
      pUser->m_strDisplayName = words;
      pUser->m_strEmailAddress = CString(words) + "@example.com";
      pUser->m_strAddressType = "SMTP";
    } else {
      rule.m_Conditions[7].m_strWords = words;
    }
    // Without this line the rule has no target and the window files it under "incomplete".
    if (withFolder) rule.m_TargetFolder.CopyIdentity(config_->m_InboxFolder);
    CString text;
    rule.ToString(text);
    ASSERT_NE(config_->m_RuleList.AddRuleFromString(&config_->m_Session, "", text), nullptr);
  }
  // New, and in the creation window the "from" condition given one new entry, Eve.
  void NewRuleFromEve() {
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kNew); }));
  driver_.Then(zbtest::ClickLink(kDescription, 1));
  driver_.Click(1118);
  driver_.Type(1109, "Eve");
  driver_.Type(1110, "eve@example.com");
  driver_.Click(IDOK);
  // The OK before this one accepts the entry, this one the picker. The creation window is left
  // open, so a caller has to queue its own OK to save the rule.
  driver_.Click(IDOK);
  }
  INT_PTR Run() {
    CManagementRulesDlg dlg(NULL);
    dlg.m_pConfig = config_.get();
    dlg.SetupControls();
    return dlg.DoModal();
  }
  std::string RulesFile() { return zbtest::RulesFileText(root_, config_.get()); }
  void ExpectViews(const std::vector<std::string>& views, int selected) {
    // Nothing is checked at the call: the step runs later inside Run, after this method has
    // returned, which is why the arguments are captured by copy.
    driver_.Look([views, selected](HWND w) {
      HWND page = zbtest::OpenPage(w);
      EXPECT_EQ(ComboTexts(page, kView), views);
      EXPECT_EQ(SendDlgItemMessageA(page, kView, CB_GETCURSEL, 0, 0), selected);
    });
  }
};

TEST_F(CManagementRulesDlgTest, ViewsCountTheRulesAndSeveralSelectedRulesCanOnlyBeDeleted) {
  // Two subject rules with folders give received 2, the people rule gives sent 1, and the rule
  // without a folder gives incomplete 1. In the list as a whole the order is First, To Dan, No
  // folder, Second.
  AddRule("First", "alpha");
  AddRule("To Dan", "dan", true);
  AddRule("No folder", "gamma", false, false);
  AddRule("Second", "beta");
  ASSERT_TRUE(config_->WriteAll());
  ExpectViews({"received (2 rules)", "sent (1 rules)", "incomplete (1 rules)", "expired (0 rules)"}, 0);
  driver_.Look([](HWND w) { EXPECT_EQ(zbtest::ListTexts(w, kRuleList), (std::vector<std::string>{"First", "Second"})); });
  driver_.Then(OnPage([](HWND p) { return Desktop::Select(p, kView, 2); }));
  driver_.Look([](HWND w) { EXPECT_EQ(zbtest::ListTexts(w, kRuleList), (std::vector<std::string>{"No folder"})); });
  driver_.Then(OnPage([](HWND p) { return Desktop::Select(p, kView, 0); }));
  // Move Down of "First" crosses the rules of the other views: "Second" is last of the list.
  driver_.Then(OnPage([](HWND p) { return DesktopControls::ClickListItem(p, kRuleList, 1); }));
  driver_.Look([](HWND w) {
    HWND page = zbtest::OpenPage(w);
    EXPECT_TRUE(zbtest::IsEnabled(page, kMoveUp));
    EXPECT_FALSE(zbtest::IsEnabled(page, kMoveDown));
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription)[1], "with 'beta' in the subject");
  });
  driver_.Then(OnPage([](HWND p) { return DesktopControls::CtrlClickListItem(p, kRuleList, 0); }));
  driver_.Look([](HWND w) {
    HWND page = zbtest::OpenPage(w);
    EXPECT_TRUE(zbtest::IsEnabled(page, kDelete));
    for (int id : {kModify, kRename, kMoveUp, kMoveDown}) EXPECT_FALSE(zbtest::IsEnabled(page, id)) << id;
  });
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kDelete); }));
  // Both received rules are gone. No further question comes up about a mirror, as these rules name
  // no people; the single box counted below confirms it.
  ExpectViews({"received (0 rules)", "sent (1 rules)", "incomplete (1 rules)", "expired (0 rules)"}, 0);
  driver_.Then(OnPage([](HWND p) { return Desktop::Select(p, kView, 1); }));
  driver_.Then(OnPage([](HWND p) { return DesktopControls::ClickListItem(p, kRuleList, 0); }));
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kRename); }));
  // From here to the next OK the open window is the rename window, so its controls are looked up
  // directly and not through a page.
  driver_.Look([](HWND w) {
    char caption[32] = {};
    GetWindowTextA(w, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), "Rename");
    EXPECT_EQ(Desktop::ControlText(w, 1065), "Name:");
    EXPECT_EQ(Desktop::ControlText(w, 1066), "To Dan");
  });
  driver_.Type(1066, "Dan's mail");
  driver_.Click(IDOK);
  driver_.Look([](HWND w) { EXPECT_EQ(zbtest::ListTexts(w, kRuleList), (std::vector<std::string>{"Dan's mail"})); });
  driver_.Click(IDOK);
  Run();
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_EQ(driver_.boxes[0], "Are you sure you want to delete the 2 rules you selected?");
  // What remains of the four moves up: "To Dan" from position 1 to 0 under its new name, "No
  // folder" from 2 to 1.
  ASSERT_EQ(config_->m_RuleList.GetCount(), 2);
  EXPECT_EQ(config_->m_RuleList.GetRule(0)->m_strDescription, "Dan's mail");
  EXPECT_EQ(config_->m_RuleList.GetRule(1)->m_strDescription, "No folder");
  const std::string file = RulesFile();
  EXPECT_NE(file.find("Dan's mail"), std::string::npos);
  EXPECT_EQ(file.find("First"), std::string::npos);
}

TEST_F(CManagementRulesDlgTest, NewInTheSentViewIsRefusedUntilConfiguredAndCancelKeepsTheFile) {
  AddRule("First", "alpha");
  ASSERT_TRUE(config_->WriteAll());
  const std::string before = RulesFile();
  driver_.Then(OnPage([](HWND p) { return Desktop::Select(p, kView, 1); }));
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kNew); }));
  // New in this view starts with the "sent to" condition already picked but without people, which
  // is what the OK below is refused for.
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription)[1], "sent to people or distribution list");
  });
  driver_.Click(IDOK);
  driver_.Click(IDCANCEL);
  // Escape drops the page settings and saves nothing.
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kSuspend); }));
  // No step closes the rules window itself: the script ends with it still open, as ranOut
  // confirms, and the result is a cancel.
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_TRUE(driver_.ranOut);
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_EQ(driver_.boxes[0], "The condition 'sent to people or distribution list' has not been configured.");
  EXPECT_EQ(config_->m_RuleList.GetCount(), 1);
  EXPECT_FALSE(config_->m_RuleList.m_bSuspended);
  EXPECT_EQ(RulesFile(), before);
}

TEST_F(CManagementRulesDlgTest, ARuleSavedWithoutATargetFolderIsListedAsIncomplete) {
  // Both the identity and the name of the default folder are cleared, so the new rule has no
  // target to start from.
  config_->m_General.DefaultLocFolder.Close();
  config_->m_General.DefaultLocFolder.m_EntryID.Clear();
  config_->m_General.DefaultLocFolder.m_strName.Empty();
  config_->m_General.bPromptReversal = FALSE;  // no mirror rule joins it
  NewRuleFromEve();
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription)[2], "to the folder <UNKNOWN FOLDER>");
  });
  // The missing folder does not stop this OK; the rule is kept and counted as incomplete, and no
  // box appears.
  driver_.Click(IDOK);
  ExpectViews({"received (0 rules)", "sent (0 rules)", "incomplete (1 rules)", "expired (0 rules)"}, 0);
  driver_.Click(IDOK);
  Run();
  EXPECT_TRUE(driver_.boxes.empty());
  ASSERT_EQ(config_->m_RuleList.GetCount(), 1);
  EXPECT_NE(RulesFile().find("eve@example.com"), std::string::npos);
}

TEST_F(CManagementRulesDlgTest, ANewPeopleRuleGetsItsMirrorWhichGoesWithItWhenDeleted) {
  AddRule("First", "alpha");
  // New: a rule for mail from Eve; the user agrees to its mirror for mail sent to Eve.
  NewRuleFromEve();
  driver_.Click(IDOK);
  ExpectViews({"received (2 rules)", "sent (1 rules)", "incomplete (0 rules)", "expired (0 rules)"}, 0);
  // Delete of the rule from Eve: the user agrees, then agrees to delete its mirror as well.
  driver_.Then(OnPage([](HWND p) { return DesktopControls::ClickListItem(p, kRuleList, 1); }));
  // Row 1, selected by the step above, is the rule from Eve, listed after "First"; the mirror is
  // in the "sent" view and is not selected.
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kDelete); }));
  ExpectViews({"received (1 rules)", "sent (0 rules)", "incomplete (0 rules)", "expired (0 rules)"}, 0);
  driver_.Click(IDOK);
  Run();
  // The order matters: creation offers the mirror, then Delete asks about the rule before it asks
  // about the mirror.
  EXPECT_EQ(driver_.boxes,
            (std::vector<std::string>{
                "You have created a rule to move messages you receive from Eve.\n\nWould you like to also create a "
                "rule to move messages you send to them?",
                "Are you sure you want to delete the rule you selected?",
                "You are deleting a rule to move messages you receive from Eve.\n\nWould you like to also delete the "
                "rule to move message you send to them?"}));
  ASSERT_EQ(config_->m_RuleList.GetCount(), 1);
  EXPECT_EQ(config_->m_RuleList.GetRule(0)->m_strDescription, "First");
  // Both rules were about this address, so its absence shows that the mirror left the file too.
  EXPECT_EQ(RulesFile().find("eve@example.com"), std::string::npos);
}

TEST_F(CManagementRulesDlgTest, SettingsPagesFollowTheAdministratorsLimitsAndAreSavedOnClose) {
  // The administrator's limit is 48 with type 0, shown as "hour(s)". The Inbox rule starts with
  // type 1, so the 0 expected at the end can only come from the limit.
  config_->m_Admin.bForceOldMailDays = TRUE;
  config_->m_General.nDefaultOldAmount = 48;
  config_->m_General.nDefaultOldType = 0;
  config_->m_Admin.bForceArchive = TRUE;
  config_->m_Rules.nArchiveType = 1;
  config_->m_Rules.bDefaultInbox = TRUE;
  config_->m_Rules.nDefaultInboxType = 1;
  driver_.Then([](HWND w) { return DesktopControls::SelectTab(w, kTab, 1); });
  driver_.Look([](HWND w) {
    HWND page = zbtest::OpenPage(w);
    for (int id : {1033, 1043}) {
      EXPECT_EQ(Desktop::ControlText(page, id), "hour(s)") << id;
      EXPECT_FALSE(zbtest::IsEnabled(page, id)) << id;
    }
    // The read choice is a list: typed text cannot become a value.
    EXPECT_EQ(GetWindowLongA(GetDlgItem(page, 1032), GWL_STYLE) & 3, CBS_DROPDOWNLIST);
    EXPECT_TRUE(zbtest::IsEnabled(page, 1032));
    EXPECT_FALSE(zbtest::IsEnabled(page, 1042)) << "the Sent Items rule is off";
  });
  // A push of 100 steps ends at 48, the administrator's amount, which therefore acts as the upper
  // bound.
  driver_.Then(OnPage([](HWND p) { return DesktopControls::Spin(p, 1067, 100); }));
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(zbtest::OpenPage(w), 1034), "48"); });
  driver_.Then(OnPage([](HWND p) { return Desktop::Select(p, 1032, 2); }));
  // Leaves the page without an OK; the choices made on it still have to reach config_ when the
  // window closes.
  driver_.Then([](HWND w) { return DesktopControls::SelectTab(w, kTab, 2); });
  driver_.Look([](HWND w) {
    HWND page = zbtest::OpenPage(w);
    // Forced: the radios are off, and with them the fields that follow the chosen one.
    for (int id : {1047, 149, 150, 1051, 1054}) EXPECT_FALSE(zbtest::IsEnabled(page, id)) << id;
    EXPECT_TRUE(zbtest::IsChecked(page, 149));
  });
  driver_.Click(IDOK);
  Run();
  EXPECT_EQ(config_->m_Rules.nDefaultInboxAmount, 48);
  EXPECT_EQ(config_->m_Rules.nDefaultInboxRead, 2);
  EXPECT_EQ(config_->m_Rules.nDefaultInboxType, 0);
  // The file keeps this setting as its key, the mark %$% and the value.
  EXPECT_NE(RulesFile().find("DEFAULT INBOX AMOUNT%$%48"), std::string::npos) << RulesFile();
}

TEST_F(CManagementRulesDlgTest, AnExpiredRuleChangedThroughModifyStartsItsExpiryAnew) {
  AddRule("Old one", "alpha");
  // The flag alone moves the rule out of "received" and into "expired"; no date has to pass for
  // it.
  config_->m_RuleList.GetRule(0)->m_bExpired = TRUE;
  ExpectViews({"received (0 rules)", "sent (0 rules)", "incomplete (0 rules)", "expired (1 rules)"}, 0);
  driver_.Then(OnPage([](HWND p) { return Desktop::Select(p, kView, 3); }));
  driver_.Then(OnPage([](HWND p) { return DesktopControls::ClickListItem(p, kRuleList, 0); }));
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kModify); }));
  driver_.Click(IDOK);
  // An OK without any edit was enough to revive the rule. It moves to "received", yet the window
  // stays on the expired view (3), which is now empty.
  ExpectViews({"received (1 rules)", "sent (0 rules)", "incomplete (0 rules)", "expired (0 rules)"}, 3);
  driver_.Click(IDOK);
  Run();
  EXPECT_TRUE(driver_.boxes.empty());
  EXPECT_FALSE(config_->m_RuleList.GetRule(0)->m_bExpired);
  // The new start is kept in a file apart from the rules file, where the rule is found by its ID.
  const std::string dates = zbtest::MachineFileText(root_, config_->GetRuleExpireInfoFileName());
  EXPECT_NE(dates.find(std::string(config_->m_RuleList.GetRule(0)->m_strID)), std::string::npos) << dates;
}

TEST_F(CManagementRulesDlgTest, RunNowReportsTheChosenRulesAndLogsOnlyItsFrame) {
  struct Case {
    int radio;
    const char* report;
    const char* line;
  } cases[] = {
      {1292, "Main Rules", "* Rules - Run Now:  Main Rules"},
      {1147, "Default Rules", "* Rules - Run Now:  Default Rules"},
  };
  for (const Case& c : cases) {
    // Both rounds share one fixture, so the boxes and the log of the first must go or they would
    // be counted in the second. remove() merely returns false when there is no log to delete.
    driver_.boxes.clear();
    std::filesystem::remove(root_.Path() / "drive_c/Data/ZB - General Operations.log");
    // A Cancel of the choice runs nothing and logs nothing.
    driver_.Click(1071);
    driver_.Click(IDCANCEL);
    driver_.Click(1071);
    driver_.Click(c.radio);
    driver_.Click(IDOK);
    // The OK before this one starts the run; this one closes the rules window.
    driver_.Click(IDOK);
    Run();
    ASSERT_EQ(driver_.boxes.size(), 1u);
    EXPECT_EQ(driver_.boxes[0], std::string("The 'Run Now' operation has completed.\nTotal number of messages "
                                            "examined: 0\nNumber of messages processed by your ") +
                                    c.report + ": 0");
    std::string log = zbtest::MachineFileText(root_, config_->GetLogFileName());
    std::vector<std::string> lines;
    // Cuts the log at \r\n and drops what stands before the first ": " of a line. For "x: *
    // Done\r\n" at is 0, end is 9 and the mark is at 1, so substr(3, 6) gives "* Done" and the
    // next line starts at 11. The first mark has to be the one taken, since "Run Now:  Main Rules"
    // contains it again.
    for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
      lines.push_back(log.substr(log.find(": ", at) + 2, end - log.find(": ", at) - 2));
    EXPECT_EQ(lines, (std::vector<std::string>{c.line, "* Done"})) << log;
  }
}

TEST_F(CManagementRulesDlgTest, ACancelledRunNowReportsOnlyAfterThePassHasStopped) {
  AddRule("First", "alpha");
  driver_.Click(1071);
  driver_.Click(1297);  // with the debug log, which receives the report as well
  driver_.Click(IDOK);
  // Called while the pass is running, with its progress window, where 1119 is the button that
  // cancels. It has to be set before Run, since the pass starts and ends within it.
  driver_.whileWorking = [](HWND progress) { Desktop::Click(progress, 1119); };
  driver_.Click(IDOK);
  Run();
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_EQ(driver_.boxes[0].rfind("The 'Run Now' operation has completed.\n", 0), 0u) << driver_.boxes[0];
  const std::string log = zbtest::MachineFileText(root_, config_->GetLogFileName());
  const size_t begun = log.find("********* Beginning Rules Run Now Process (0)");
  const size_t done = log.find("* Done");
  ASSERT_NE(begun, std::string::npos) << log;
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_LT(begun, log.find("* Rules - Run Now:  Main Rules")) << log;
  // Standing after "* Done", the report cannot have been written while the pass was still winding
  // down.
  EXPECT_LT(done, log.find("The 'Run Now' operation has completed.")) << log;
}

}  // namespace
