// Windows not built yet: opening one is logged in the operations log and ends as cancelled.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/settings/CClerkSettingsDlg.h"
#include "engine/CConfigZB.h"
#include "tests/engine/OperationsLogFixture.h"

namespace {

class WindowPlaceholderTest : public zbtest::OperationsLogFixture {};

// Until the windows are built, opening one is logged and ends as cancelled.
TEST_F(WindowPlaceholderTest, WindowsNotBuiltYetAreLogged) {
  CConfigZB config;
  CClerkSettingsDlg dlg(NULL);
  dlg.m_pConfig = &config;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_nTemplateId, 142u);
  std::string text = Read();
  EXPECT_EQ(CountLines(text), 1);
  EXPECT_NE(text.find("The Interactive Clerk window is not available yet."), std::string::npos);
}

}  // namespace
