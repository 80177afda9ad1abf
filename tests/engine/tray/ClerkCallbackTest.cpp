// The clerk pass through the application's clerk hook: the automatic clerk makes the folder named
// after the correspondent under the old-mail location and asks the engine to start over at once.
#include <gtest/gtest.h>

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

}  // namespace
