// The clerk pass through the application's clerk hook: the automatic clerk makes the folder named
// after the correspondent under the old-mail location and asks the engine to start over at once;
// in prompt mode the user makes the rule in the clerk's window, and the rule then moves the
// sender's next message.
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

  ASSERT_TRUE(config.ProcessClerk(NULL, &run));

  CMapiFolder& location = config.m_General.DefaultLocFolder;
  ASSERT_TRUE(location.LoadFolders(TRUE, TRUE));
  ASSERT_EQ(location.GetSubfolderCount(), 1);
  EXPECT_EQ(std::string(location.GetSubfolder(0)->m_strName), "Ann Lee Jr");
  EXPECT_TRUE(CConfigZB::ReadFlag(config.m_bRestartRequested));
}

TEST_F(ClerkCallbackTest, PromptForANewSenderMakesARuleThatMovesTheSendersNextMessage) {
  CConfigZB& config = Config();
  ASSERT_TRUE(AfxInitRichEdit());  // as the program does at its start
  config.m_Clerk.nPromptType = 1;
  config.m_Clerk.nPromptAmount = 2;
  config.m_Clerk.bPromptLimit = FALSE;
  config.m_General.bPromptReversal = FALSE;
  config.m_General.ProcessFolders.SetSize(1);
  PointAt(config.m_General.ProcessFolders[0], config.m_InboxFolder);
  Deliver("", "Ann Lee <ann@x.test>", "a1", 10);
  Deliver("", "Ann Lee <ann@x.test>", "a2", 10);
  Deliver("", "Bob <bob@y.test>", "b1", 10);
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::ListTexts(w, 1126), std::vector<std::string>(2, "Ann Lee (ann@x.test)"));
    EXPECT_TRUE(zbtest::IsChecked(w, 150));
  });
  driver_.Click(IDOK);  // the preset choice: a rule
  driver_.Click(IDOK);  // the rule window as it opens
  ASSERT_TRUE(config.ProcessClerk(NULL));
  EXPECT_FALSE(driver_.ranOut);
  ASSERT_EQ(config.m_RuleList.GetCount(), 1);

  Deliver("", "Ann Lee <ann@x.test>", "next", 10);
  ASSERT_TRUE(config.InitFolders());
  ASSERT_TRUE(config.ProcessRules(NULL, FALSE));
  EXPECT_EQ(Subjects(config.m_InboxFolder), "b1");
  EXPECT_EQ(Subjects(config.m_General.DefaultLocFolder), "a1,a2,next");
}

}  // namespace
