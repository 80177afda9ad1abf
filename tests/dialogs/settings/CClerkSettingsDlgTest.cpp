// The Interactive Clerk settings window as a user drives it: the mode choosing which controls
// work, the Advanced window's choices kept on OK and dropped on Cancel, OK writing the settings,
// and Run Now running the automatic clerk with the values shown while the saved settings, on
// disk too, stay as they were.
#include <gtest/gtest.h>

#include "dialogs/settings/CClerkSettingsDlg.h"
#include "tests/dialogs/settings/ClerkWindowTest.h"

namespace {

using zbtest::IsChecked;
using zbtest::IsEnabled;

const int kPromptRead = 1011;
const int kAmount = 1012;
const int kNoPrompt = 1014;
const int kLimit = 1016;
const int kLimitAmount = 1017;
const int kAutomatic = 1019;
const int kAdvanced = 3;
const int kRunNow = 6;
const int kBrackets = 1272;
const int kReverseAdd = 1019;
const int kReverseNone = 1017;

class CClerkSettingsDlgTest : public zbtest::ClerkWindowTest {
 protected:
  void SetUp() override {
    zbtest::ClerkWindowTest::SetUp();
    CConfigZB::ClerkSettings& clerk = config_->m_Clerk;
    clerk.bPromptRead = TRUE;
    clerk.nPromptAmount = 10;
    clerk.nPromptType = 1;
    clerk.nAutoReverseType = 0;
    clerk.bAutoRemoveBrackets = FALSE;
    ASSERT_TRUE(config_->WriteAll());
  }
  INT_PTR Run() {
    CClerkSettingsDlg dlg(NULL);
    dlg.m_pConfig = config_.get();
    dlg.SetupControls();
    INT_PTR result = dlg.DoModal();
    EXPECT_EQ(dlg.m_nPromptTypeAtOpening, 1);
    return result;
  }
  std::unique_ptr<CConfigZB> Restart() {
    auto fresh = std::make_unique<CConfigZB>();
    fresh->m_strProfileName = "Test";
    EXPECT_TRUE(fresh->ReadAll());
    return fresh;
  }
  // The automatic clerk as the tray program runs it, into the default old-mail folder.
  static BOOL CreateRuleAtOnce(CConfigZB* config, CMapiFolder* folder, CMapiMessagePtrArray* messages,
                               BOOL bSentByMe, BOOL, const CClerkRunSettings& run) {
    CClerkMessagesDlg dlg;
    dlg.m_pConfig = config;
    dlg.m_pFolder = folder;
    dlg.m_pMessages = messages;
    dlg.m_bSentByMe = bSentByMe;
    dlg.CreateRuleForMessages(FALSE, NULL, run.nAutoReverseType);
    return dlg.m_bCreated;
  }
  std::string ClerkFile() { return zbtest::MachineFileText(root_, config_->GetInteractiveClerkFileName()); }
};

TEST_F(CClerkSettingsDlgTest, TheModeEnablesItsControlsAndOkWritesTheSettingsWithTheAdvancedChoices) {
  const int kLimitControls[] = {kLimit, kLimitAmount, 1018, 1020};
  auto expectMode = [&](bool prompt, bool automatic) {
    driver_.Look([=](HWND w) {
      for (int id : kLimitControls) EXPECT_EQ(IsEnabled(w, id), prompt) << id;
      EXPECT_EQ(IsEnabled(w, kAdvanced), automatic);
      EXPECT_EQ(IsEnabled(w, kRunNow), automatic);
      EXPECT_TRUE(IsEnabled(w, kAmount));
    });
  };
  expectMode(true, false);
  driver_.Click(kNoPrompt);
  expectMode(false, false);
  driver_.Click(kAutomatic);
  expectMode(false, true);
  driver_.Click(kAdvanced);
  driver_.Look([](HWND w) {
    EXPECT_FALSE(IsChecked(w, kBrackets));
    EXPECT_TRUE(IsChecked(w, kReverseNone));
  });
  driver_.Click(kBrackets);
  driver_.Click(kReverseAdd);
  driver_.Click(IDOK);
  driver_.Click(kAdvanced);  // opens with what OK kept; Cancel drops the change
  driver_.Look([](HWND w) {
    EXPECT_TRUE(IsChecked(w, kBrackets));
    EXPECT_TRUE(IsChecked(w, kReverseAdd));
  });
  driver_.Click(kReverseNone);
  driver_.Click(IDCANCEL);
  driver_.Type(kAmount, "25");
  driver_.Click(kPromptRead);
  driver_.Click(IDOK);
  EXPECT_EQ(Run(), IDOK);
  EXPECT_FALSE(driver_.ranOut);

  std::unique_ptr<CConfigZB> fresh = Restart();
  for (CConfigZB* config : {config_.get(), fresh.get()}) {
    EXPECT_EQ(config->m_Clerk.nPromptType, 2);
    EXPECT_EQ(config->m_Clerk.nPromptAmount, 25);
    EXPECT_FALSE(config->m_Clerk.bPromptRead);
    EXPECT_EQ(config->m_Clerk.nAutoReverseType, 2);
    EXPECT_TRUE(config->m_Clerk.bAutoRemoveBrackets);
  }
}

TEST_F(CClerkSettingsDlgTest, CancelDiscardsTheAdvancedChoices) {
  driver_.Click(kAutomatic);
  driver_.Click(kAdvanced);
  driver_.Click(kBrackets);
  driver_.Click(IDOK);
  driver_.Click(IDCANCEL);
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_FALSE(config_->m_Clerk.bAutoRemoveBrackets);
  EXPECT_EQ(config_->m_Clerk.nPromptType, 1);
}

// Run Now works with the threshold and Advanced choices shown, unsaved; the rules it makes are
// kept, and the clerk settings, in the object and in its file, are the saved ones afterwards.
TEST_F(CClerkSettingsDlgTest, RunNowUsesTheValuesShownAndARestartFindsTheSavedSettings) {
  config_->m_pfnClerkHook = CreateRuleAtOnce;
  for (const char* subject : {"a1", "a2", "a3"}) Deliver("", "Ann Lee <ann@x.test>", subject, 20);
  Deliver("", "Bob Ray <bob@y.test>", "b1", 20);
  const std::string savedFile = ClerkFile();

  driver_.Click(kAutomatic);
  driver_.Type(kAmount, "3");
  driver_.Click(kAdvanced);
  driver_.Click(kReverseAdd);
  driver_.Click(IDOK);
  driver_.Click(kRunNow);  // Yes, then the report's OK
  driver_.Click(IDCANCEL);
  EXPECT_EQ(Run(), IDCANCEL);
  EXPECT_FALSE(driver_.ranOut);
  ASSERT_EQ(driver_.boxes.size(), 2u);
  EXPECT_EQ(driver_.boxes[1],
            "The 'Run Now' operation has completed.\nTotal number of messages examined: 4\nNumber of new Management "
            "Rules created: 1");

  std::unique_ptr<CConfigZB> fresh = Restart();
  for (CConfigZB* config : {config_.get(), fresh.get()}) {
    EXPECT_EQ(config->m_Clerk.nPromptType, 1);
    EXPECT_EQ(config->m_Clerk.nPromptAmount, 10);
    EXPECT_EQ(config->m_Clerk.nAutoReverseType, 0);
    EXPECT_FALSE(config->m_Clerk.bAutoRemoveBrackets);
    // The rule for Ann and, by the Advanced choice, its mirror for mail sent to her.
    ASSERT_EQ(config->m_RuleList.GetCount(), 2);
    EXPECT_EQ(PeopleOf(*config->m_RuleList.GetRule(0)), (std::pair<int, std::vector<std::string>>{0, {"ann@x.test"}}));
    EXPECT_EQ(PeopleOf(*config->m_RuleList.GetRule(1)), (std::pair<int, std::vector<std::string>>{1, {"ann@x.test"}}));
  }
  EXPECT_EQ(ClerkFile(), savedFile);
}

}  // namespace
