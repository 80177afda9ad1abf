// The clerk pass through the application's clerk hook: in prompt mode the user makes the rule for
// a new sender in the clerk's window, with its mirror, and the rule then files the sender's mail;
// the automatic clerk makes the folder named after the correspondent under the old-mail location,
// a rule into it and its mirror, and asks the engine to start over at once.
#include <gtest/gtest.h>

#include "platform/mfc/CWinApp.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"
#include "tests/engine/tray/CommandAppFixture.h"

namespace {

using zbtest::CommandAppTest;

class ClerkCallbackTest : public CommandAppTest {
 protected:
  void SetUp() override {
    CommandAppTest::SetUp();
    ASSERT_TRUE(AfxInitRichEdit());  // as the program does at its start
    Config().m_pfnClerkHook = ClerkPromptCallback;
    Config().ResetClerkPromptCount();
  }
};

TEST_F(ClerkCallbackTest, AutomaticClerkNamesTheFolderAfterTheSenderWithoutTheBracketedPart) {
  CConfigZB& config = Config();
  ASSERT_TRUE(config.m_General.DefaultLocFolder.IsOpen());
  Deliver("", "\"Ann Lee (Sales) Jr\" <ann@x.test>", "a1", 10);
  Deliver("", "\"Ann Lee (Sales) Jr\" <ann@x.test>", "a2", 10);
  Deliver("", "Bob <bob@y.test>", "b1", 10);
  CClerkRunSettings run = config.GetClerkRunSettings();
  run.nPromptType = 2;
  run.nPromptAmount = 2;
  run.bAutoRemoveBrackets = TRUE;
  run.nAutoReverseType = 2;  // the mirror rule without asking

  ASSERT_TRUE(config.ProcessClerk(NULL, &run));

  CMapiFolder& location = config.m_General.DefaultLocFolder;
  ASSERT_TRUE(location.LoadFolders(TRUE, TRUE));
  ASSERT_EQ(location.GetSubfolderCount(), 1);
  EXPECT_EQ(std::string(location.GetSubfolder(0)->m_strName), "Ann Lee Jr");
  EXPECT_TRUE(CConfigZB::ReadFlag(config.m_bRestartRequested));
  ASSERT_EQ(config.m_RuleList.GetCount(), 2);
  EXPECT_EQ(std::string(config.m_RuleList.GetRule(0)->m_TargetFolder.m_strName), "Ann Lee Jr");
  EXPECT_TRUE(config.m_RuleList.GetRule(1)->FindCondition(1)->m_bInUse);
  EXPECT_TRUE(driver_.boxes.empty());
}

TEST_F(ClerkCallbackTest, PromptForANewSenderMakesARuleAndItsMirrorThatMoveTheSendersMail) {
  CConfigZB& config = Config();
  config.m_Clerk.nPromptType = 1;
  config.m_Clerk.nPromptAmount = 2;
  config.m_General.bPromptReversal = TRUE;
  config.m_General.ProcessFolders.SetSize(1);
  PointAt(config.m_General.ProcessFolders[0], config.m_InboxFolder);
  Deliver("", "Ann Lee <ann@x.test>", "a1", 10);
  Deliver("", "Ann Lee <ann@x.test>", "a2", 12);
  Deliver("", "Bob <bob@y.test>", "b1", 10);
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::ListTexts(w, 1126), std::vector<std::string>(2, "Ann Lee (ann@x.test)"));
    EXPECT_TRUE(zbtest::IsChecked(w, 150));
  });
  driver_.Click(IDOK);               // the preset choice: a rule
  driver_.Click(IDOK);               // the rule window as it opens
  driver_.answers.push_back(IDYES);  // the rule for the other direction too
  ASSERT_TRUE(config.ProcessClerk(NULL));
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_EQ(driver_.boxes.size(), 1u);

  ASSERT_EQ(config.m_RuleList.GetCount(), 2);
  CKLVRule* made = config.m_RuleList.GetRule(0);
  CKLVRule* mirror = config.m_RuleList.GetRule(1);
  ASSERT_TRUE(made->FindCondition(0)->m_bInUse);
  EXPECT_EQ(std::string(made->FindCondition(0)->m_People.GetUser(0)->m_strEmailAddress), "ann@x.test");
  ASSERT_TRUE(mirror->FindCondition(1)->m_bInUse);
  EXPECT_EQ(std::string(mirror->FindCondition(1)->m_People.GetUser(0)->m_strEmailAddress), "ann@x.test");
  EXPECT_TRUE(made->m_TargetFolder.m_EntryID.IsEqual(config.m_General.DefaultLocFolder.m_EntryID));
  std::string rulesFile = zbtest::RulesFileText(root_, &config);
  EXPECT_EQ(Occurrences(rulesFile, "ann@x.test"), 2) << rulesFile;

  // The rule files the old mail and the sender's next message; the clerk does not ask again.
  Deliver("", "Ann Lee <ann@x.test>", "next", 10);
  ASSERT_TRUE(config.InitFolders());
  ASSERT_TRUE(config.ProcessRules(NULL, FALSE));
  EXPECT_EQ(Subjects(config.m_InboxFolder), "b1");
  EXPECT_EQ(Subjects(config.m_General.DefaultLocFolder), "a1,a2,next");
  ASSERT_TRUE(config.ProcessClerk(NULL));
  EXPECT_EQ(driver_.boxes.size(), 1u);
}

}  // namespace
