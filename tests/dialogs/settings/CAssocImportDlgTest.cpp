// The import of the older version's associations: the profiles found in the install folder,
// two rules per association opened from the import and export hub, the question about missing
// folders, a damaged file refused with nothing changed, and the start-up wizard's own run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "dialogs/settings/CAssocImportDlg.h"
#include "dialogs/settings/CImportExportDlg.h"
#include "dialogs/settings/CStartupWizard.h"
#include "platform/mfc/CWinApp.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace {

using platform::Desktop;

// One association record of the older file: the version's fields in order, as hex text.
CString Record(int version, LONG ownAge, LONG days, const char* name, const char* address, LONG ownRead,
               LONG alsoUnread, const CString& folderHex) {
  CBinaryValue bytes;
  auto text = [&bytes](const char* t) { bytes.AppendBytes(reinterpret_cast<const BYTE*>(t), int(strlen(t)) + 1, FALSE); };
  bytes.AppendLong(ownAge);
  bytes.AppendLong(days);
  text(name);
  text(address);
  text("SMTP");
  text("");
  if (version >= 4) {
    bytes.AppendLong(ownRead);
    bytes.AppendLong(alsoUnread);
  }
  if (version >= 5) bytes.AppendLong(0);
  if (version >= 6) {
    text("Inbox");
    text(folderHex);
  }
  return bytes.ToHex();
}

class CAssocImportDlgTest : public zbtest::RuleWindowTest {
 protected:
  void SetUp() override {
    RuleWindowTest::SetUp();
    ASSERT_TRUE(config_->InitFolders());
    inbox_ = config_->m_InboxFolder.m_EntryID.ToHex();
  }
  void Write(const std::string& file, const std::vector<CString>& lines) {
    std::ofstream out(root_.Path() / "drive_c/Data" / file, std::ios::binary);
    for (const CString& line : lines) out << line << "\r\n";
  }
  bool Exists(const std::string& file) { return std::filesystem::exists(root_.Path() / "drive_c/Data" / file); }
  // Ann (own read setting, also unread) and Bob (no folder) in the main file, Cy in the
  // wildcard file; Bob's folder is missing.
  void WriteWorkFiles(const char* profile = "Work") {
    Write(std::string(profile) + " - ZBAssoc.dat",
          {"UNREAD%$%N", "RULEZB6%$%" + Record(6, 1, 45, "Ann Lee", "ann@x.com", 1, 1, inbox_),
           "RULEZB%$%" + Record(3, 0, 10, "", "bob@x.com", 0, 0, "")});
    Write(std::string(profile) + " - ZBWildcardAssoc.dat",
          {"RULEZB6%$%" + Record(6, 0, 20, "Cy", "*@cy.com", 0, 0, inbox_)});
  }
  std::vector<std::string> Boxes() { return std::exchange(driver_.boxes, {}); }
  // The hub as the tools window opens it; its association button is pressed first.
  INT_PTR RunHub() {
    CImportExportDlg hub(NULL);
    hub.m_pConfig = config_.get();
    hub.SetupControls();
    return hub.DoModal();
  }

  CString inbox_;
};

TEST_F(CAssocImportDlgTest, ProfilesAreTheNamesOfMainAssociationFiles) {
  CAssocImportDlg dlg(NULL);
  EXPECT_FALSE(dlg.FindAssociationProfiles());
  EXPECT_EQ(dlg.m_Status.GetText(),
            "Could not locate any Zorbel 3.0 associations in your program files folder: C:\\Data\\");
  for (const char* file : {"Work - ZBAssoc.dat", "Home - ZBWildcardAssoc.dat", " - ZBAssoc.dat", "ZBAssoc.dat",
                           "Low - zbassoc.dat", "Old - ZBAssoc.zb3"})
    Write(file, {"UNREAD%$%Y"});
  ASSERT_TRUE(dlg.FindAssociationProfiles());
  ASSERT_EQ(dlg.m_Profiles.GetSize(), 1);
  EXPECT_EQ(dlg.m_Profiles[0], "Work");
}

TEST_F(CAssocImportDlgTest, FromTheHubEachAssociationBecomesTwoRulesWrittenAtOnce) {
  // Nothing to import: the hub says so and stays open.
  driver_.Click(6);
  driver_.Click(IDCANCEL);
  EXPECT_EQ(RunHub(), IDCANCEL);
  EXPECT_EQ(Boxes(), std::vector<std::string>{
                         "Could not locate any Zorbel 3.0 associations in your program files folder: C:\\Data\\"});

  WriteWorkFiles();
  driver_.Click(6);
  driver_.Look([](HWND w) {
    EXPECT_EQ(Desktop::ControlText(w, 1165),
              "Zorbel 3.0 Associations were found for the following mail profile(s).  Please select the mail profile "
              "that you would like to import associations from.");
  });
  driver_.Select(1134, 0);
  driver_.Click(IDOK);
  driver_.Look([](HWND w) {  // the question lists Bob by his address: his record names no folder
    ASSERT_EQ(SendDlgItemMessageA(w, 1126, LB_GETCOUNT, 0, 0), 1);
    char line[64] = {};
    SendDlgItemMessageA(w, 1126, LB_GETTEXT, 0, LPARAM(line));
    EXPECT_STREQ(line, "bob@x.com");
  });
  driver_.Click(IDOK);  // Yes
  RunHub();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Import completed successfully."});

  CRuleList& rules = config_->m_RuleList;
  ASSERT_EQ(rules.GetCount(), 6);
  struct Expect {
    int type;
    const char* person;
    LONG days, ownAge, readState;
    bool folderFound;
  } expected[] = {
      {0, "Ann Lee", 45, 1, 2, true},    {1, "Ann Lee", 45, 1, 2, true},
      {0, "bob@x.com", 10, 0, 0, false}, {1, "bob@x.com", 10, 0, 0, false},
      {0, "Cy", 20, 0, 0, true},         {1, "Cy", 20, 0, 0, true},
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    CKLVRule* rule = rules.GetRule(i);
    const Expect& e = expected[i];
    CKLVRuleCondition* condition = rule->FindCondition(e.type);
    ASSERT_NE(condition, nullptr);
    EXPECT_TRUE(condition->m_bInUse);
    EXPECT_FALSE(rule->FindCondition(1 - e.type)->m_bInUse);
    ASSERT_EQ(condition->m_People.GetUserCount(), 1);
    EXPECT_EQ(condition->m_People.GetUser(0)->m_strDisplayName, e.person);
    EXPECT_EQ(rule->m_nAgeUnit, 1);
    EXPECT_EQ(rule->m_nAmount, e.days);
    EXPECT_EQ(rule->m_bOwnAge, e.ownAge);
    EXPECT_EQ(rule->m_nReadState, e.readState);
    EXPECT_EQ(rule->m_TargetFolder.m_StoreEntryID.IsEqual(config_->m_InboxFolder.m_StoreEntryID), e.folderFound);
  }
  EXPECT_NE(rules.GetRule(0)->m_strID, rules.GetRule(1)->m_strID);
  EXPECT_NE(zbtest::RulesFileText(root_, config_.get()).find("ann@x.com"), std::string::npos)
      << "the new rules are written at once";
}

TEST_F(CAssocImportDlgTest, NoToTheQuestionAndDamagedFilesChangeNothingTheSkipBoxLeavesMissingFolders) {
  CKLVRule mine;
  mine.InitConditions();
  config_->m_RuleList.m_Rules.Add(std::move(mine));
  // Import with the choices, the answer to the question about missing folders (0: none asked),
  // and Cancel after a refusal.
  auto run = [this](int overwrite, int skip, int answer, bool bStaysOpen) {
    CAssocImportDlg dlg(NULL);
    dlg.m_pConfig = config_.get();
    EXPECT_TRUE(dlg.SetupControls());
    dlg.m_nOverwrite = overwrite;
    dlg.m_nSkipMissingFolders = skip;
    driver_.Click(IDOK);
    if (answer) driver_.Click(answer);
    if (bStaysOpen) driver_.Click(IDCANCEL);
    return dlg.DoModal();
  };

  WriteWorkFiles();
  EXPECT_EQ(run(1, 0, IDCANCEL, true), IDCANCEL);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(config_->m_RuleList.GetCount(), 1) << "No changes nothing, even with Overwrite";

  // A record cut short: the whole file is refused with the reader's text.
  CString damaged = Record(6, 1, 45, "Dee", "dee@x.com", 0, 0, inbox_);
  Write("Work - ZBAssoc.dat", {"RULEZB6%$%" + damaged.Left(damaged.GetLength() / 2)});
  EXPECT_EQ(run(1, 0, 0, true), IDCANCEL);
  std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("ends before its last field"), std::string::npos) << boxes[0];
  EXPECT_EQ(config_->m_RuleList.GetCount(), 1);

  // With the skip box Bob, whose folder is missing, gives no rules.
  WriteWorkFiles();
  EXPECT_EQ(run(1, 1, IDOK, false), IDOK);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Import completed successfully."});
  ASSERT_EQ(config_->m_RuleList.GetCount(), 4) << "Overwrite emptied the list; Ann and Cy give two rules each";
  EXPECT_EQ(config_->m_RuleList.GetRule(2)->FindCondition(0)->m_People.GetUser(0)->m_strEmailAddress, "*@cy.com");
}

TEST_F(CAssocImportDlgTest, TheStartupWizardImportsTheProfilesAssociationsAndRetiresTheFiles) {
  ASSERT_TRUE(AfxInitRichEdit());
  WriteWorkFiles("test");  // the profile "Test", spelt otherwise by the older version
  CStartupWizard wizard(NULL);
  wizard.m_pConfig = config_.get();
  wizard.SetupControls();
  for (int i = 0; i < 5; ++i) driver_.Click(3);
  driver_.Look([&wizard](HWND) {
    ASSERT_NE(wizard.m_pCurrentPage, nullptr);
    EXPECT_EQ(wizard.m_pCurrentPage->m_nTemplateId, 221u);
  });
  driver_.Then([&wizard](HWND) { return Desktop::Click(wizard.m_pCurrentPage->m_hWnd, 1209); });
  driver_.Click(3);     // the question lists Bob
  driver_.Click(IDOK);  // Yes
  driver_.Look([&wizard](HWND) { EXPECT_EQ(wizard.m_pCurrentPage->m_nTemplateId, 202u); });
  driver_.Click(IDOK);  // Finish
  ASSERT_EQ(wizard.DoModal(), IDOK);
  EXPECT_EQ(wizard.m_strAssocProfile, "test");
  EXPECT_EQ(config_->m_RuleList.GetCount(), 4) << "Bob's folder is missing and skipped";
  EXPECT_TRUE(Boxes().empty()) << "no success box in the wizard";
  EXPECT_NE(zbtest::RulesFileText(root_, config_.get()).find("ann@x.com"), std::string::npos);
  EXPECT_FALSE(Exists("test - ZBAssoc.dat"));
  EXPECT_TRUE(Exists("test - ZBAssoc.zb3"));
  EXPECT_TRUE(Exists("test - ZBWildcardAssoc.zb3"));
}

}  // namespace
