// Windows not built yet: opening one is logged in the operations log and ends as cancelled.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dialogs/settings/CClerkSettingsDlg.h"
#include "engine/CConfigZB.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace {

class WindowPlaceholderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::SetDataFolder("C:\\Data");
    std::filesystem::create_directories(folder_);
  }
  std::string Read(const char* name = "ZB - General Operations.log") {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static int CountLines(const std::string& text) {
    int n = 0;
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++n;
    return n;
  }

  zbtest::ScopedTestRoot root_;
  std::filesystem::path folder_ = root_.Path() / "drive_c" / "Data";
};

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
