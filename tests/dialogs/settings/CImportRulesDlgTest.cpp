// Export and import of the Management Rules and the Spam Rules: what is exported comes back by
// an import and is written to the profile's files at once, a damaged file changes nothing, and
// an imported archive folder is confirmed first and refused when it does not exist.
#include <gtest/gtest.h>

#include <fstream>

#include "dialogs/settings/CExportRulesDlg.h"
#include "dialogs/settings/CImportRulesDlg.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace {

// Export and import run as scripted windows: clicks are queued on the driver first, and DoModal
// then plays them, so a test prepares, runs and inspects. Both helpers work on the fixture's one
// config_, which the tests alter between an export and an import to see what the file brings back.
// Message boxes pile up in the driver in the order shown until Boxes() takes them. Kind 1 stands
// for the Management Rules and kind 0 for the Spam Rules.
class CImportRulesDlgTest : public zbtest::RuleWindowTest {
 protected:
  void SetUp() override {
    RuleWindowTest::SetUp();
    ASSERT_TRUE(config_->InitFolders());
    // This is C:\Data\Archive as the windows see it; the last test relies on it existing and on
    // C:\Data\Gone not existing.
    std::filesystem::create_directories(root_.Path() / "drive_c/Data/Archive");
  }
  void AddRule(const char* name) {
    CKLVRule rule;
    MakeRule(rule, 7);
    rule.m_strDescription = name;
    rule.m_Conditions[7].m_strWords = "offer";
    rule.m_TargetFolder.CopyIdentity(config_->m_InboxFolder);
    ASSERT_NE(config_->m_RuleList.AddRuleFromString(&config_->m_Session, "", Text(rule)), nullptr);
  }
  INT_PTR Export(int kind, const char* path) {
    CExportRulesDlg dlg(NULL);
    dlg.m_pConfig = config_.get();
    dlg.SetupControls();
    dlg.m_nKind = kind;
    dlg.m_strPath = path;
    driver_.Click(IDOK);
    return dlg.DoModal();
  }
  // With bStaysOpen the user cancels after the refused OK.
  INT_PTR Import(int kind, const char* path, int overwrite = 0, bool bStaysOpen = false) {
    CImportRulesDlg dlg(NULL);
    dlg.m_pConfig = config_.get();
    dlg.SetupControls();
    dlg.m_nKind = kind;
    dlg.m_nOverwrite = overwrite;
    dlg.m_strPath = path;
    driver_.Click(IDOK);
    // A refused OK leaves the window open, so the script needs a second click to end it.
    if (bStaysOpen) driver_.Click(IDCANCEL);
    return dlg.DoModal();
  }
  // Hands over the boxes and empties the driver's list, so the next call sees just the boxes shown
  // since.
  std::vector<std::string> Boxes() { return std::exchange(driver_.boxes, {}); }
};

TEST_F(CImportRulesDlgTest, ExportedRulesAndSpamListsComeBackAndAreWrittenAtOnce) {
  AddRule("Offers");
  config_->m_Spam.RejectDomains.Add("@spam.test");
  config_->m_Spam.AcceptSenders.Add("boss@spam.test");
  ASSERT_EQ(Export(1, "C:\\Data\\rules.dat"), IDOK);
  ASSERT_EQ(Export(0, "C:\\Data\\spam.dat"), IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Export completed successfully.", "Export completed successfully."}));

  // Emptied in memory so that what the checks below find must have come from the files.
  config_->m_RuleList.m_Rules.RemoveAll();
  config_->m_Spam.RejectDomains.RemoveAll();
  config_->m_Spam.AcceptSenders.RemoveAll();
  ASSERT_EQ(Import(1, "C:\\Data\\rules.dat"), IDOK);
  ASSERT_EQ(Import(0, "C:\\Data\\spam.dat"), IDOK);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Import completed successfully.", "Import completed successfully."}));
  ASSERT_EQ(config_->m_RuleList.GetCount(), 1);
  EXPECT_EQ(config_->m_RuleList.GetRule(0)->m_strDescription, "Offers");
  EXPECT_NE(zbtest::RulesFileText(root_, config_.get()).find("Offers"), std::string::npos)
      << "the imported rules are written at once";
  ASSERT_EQ(config_->m_Spam.RejectDomains.GetSize(), 1);
  EXPECT_EQ(config_->m_Spam.RejectDomains[0], "@spam.test");
  EXPECT_EQ(config_->m_Spam.AcceptSenders.GetSize(), 1);

  // Appending the same spam file again adds nothing and still succeeds.
  ASSERT_EQ(Import(0, "C:\\Data\\spam.dat"), IDOK);
  // @spam.test is already in the list, so the count stays at 1 instead of becoming 2.
  EXPECT_EQ(config_->m_Spam.RejectDomains.GetSize(), 1);
}

TEST_F(CImportRulesDlgTest, DamagedOrEmptyFilesAndMissingPathsChangeNothing) {
  AddRule("Mine");
  std::ofstream(root_.Path() / "drive_c/Data/empty.dat", std::ios::binary) << "";
  struct Case {
    int kind;
    const char* path;
    const char* box;
  } cases[] = {
      {1, "", "You must select a file for your import first."},
      {0, "C:\\Data\\empty.dat", "The file you selected does not contain any Zorbel spam rules."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Import(c.kind, c.path, 0, true), IDCANCEL) << c.path;
    std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.path;
    EXPECT_EQ(boxes[0], c.box);
  }
  // The stream is a temporary, closed at the end of the statement, so the bytes are written before
  // the import opens the file.
  std::ofstream(root_.Path() / "drive_c/Data/bad.dat", std::ios::binary) << "\x01\x02 not a rules file\r\n%%%";
  // Overwrite is 1 here, and even then "Mine" has to survive: a file without rules must not cost
  // the user the old list.
  EXPECT_EQ(Import(1, "C:\\Data\\bad.dat", 1, true), IDCANCEL);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"The file you selected does not contain any Zorbel management rules."});
  ASSERT_EQ(config_->m_RuleList.GetCount(), 1);
  EXPECT_EQ(config_->m_RuleList.GetRule(0)->m_strDescription, "Mine");
}

TEST_F(CImportRulesDlgTest, AnImportedArchiveFolderIsConfirmedAndMustExist) {
  AddRule("Kept");
  for (const char* folder : {"C:\\Data\\Gone", "C:\\Data\\Archive"}) {
    config_->m_Rules.strArchiveCreatePath = folder;
    ASSERT_EQ(Export(1, "C:\\Data\\rules.dat"), IDOK);
    // The current folder is set apart from the exported one, which gives the question its "from"
    // and "to".
    config_->m_Rules.strArchiveCreatePath = "C:\\Data";
    const bool gone = std::string(folder).find("Gone") != std::string::npos;
    EXPECT_EQ(Import(1, "C:\\Data\\rules.dat", 0, gone), gone ? IDCANCEL : IDOK);
  }
  std::vector<std::string> boxes = Boxes();
  // Boxes() was not called between the two rounds, so both are counted: export done, folder
  // missing, then export done, question, import done.
  ASSERT_EQ(boxes.size(), 5u);
  EXPECT_EQ(boxes[1],
            "The archive folder 'C:\\Data\\Gone' named in the import file does not exist.\nClear Archive Rules or choose "
            "another file.");
  EXPECT_EQ(boxes[3],
            "The import changes the archive folder from 'C:\\Data' to 'C:\\Data\\Archive'.\nDo you want to take the "
            "imported archive settings?");
  EXPECT_EQ(boxes[4], "Import completed successfully.");
  EXPECT_EQ(config_->m_Rules.strArchiveCreatePath, "C:\\Data\\Archive");
}

}  // namespace
