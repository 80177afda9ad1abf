// Global Settings opened by the tray program's command: the changes made on OK are what the
// window shows, and the engine works with, after the program has restarted and read the profile
// anew.
#include <gtest/gtest.h>

#include "platform/mapi/MapiCore.h"
#include "platform/win/DesktopControls.h"
#include "tests/dialogs/settings/SettingsWindowTest.h"
#include "tests/engine/tray/CommandAppFixture.h"

namespace {

using platform::Desktop;
using zbtest::OnPage;

class GlobalSettingsCommandTest : public zbtest::CommandAppTest {
 protected:
  void OpenGlobalSettings() {
    app_->RouteCommandText("%%%Main ID$$$COMADDIN%%%Context$$$2%%%Event ID$$$2%%%Command Index$$$1");
  }
  // The program ends and starts again on the same profile, reading its files as a session does.
  void Restart() {
    app_.reset();
    app_ = std::make_unique<zbtest::CCommandApp>();
    MAPIInitialize(nullptr);  // the program's end uninitialised it
    CConfigZB& config = Config();
    config.m_strProfileName = "Test";
    ASSERT_TRUE(config.m_Session.LogonProfile("Test"));
    ASSERT_TRUE(config.m_Session.EnumStores());
    ASSERT_TRUE(config.ReadAll()) << config.m_Status.GetText();
    ASSERT_TRUE(config.InitFolders()) << config.m_Status.GetText();
  }
};

TEST_F(GlobalSettingsCommandTest, ChangesSurviveARestartOfTheProgram) {
  driver_.Then(OnPage([](HWND p) { return platform::DesktopControls::Spin(p, 1003, 3); }));
  driver_.Then(OnPage([](HWND p) { return Desktop::Check(p, 1006, true); }));
  driver_.Then(OnPage([](HWND p) {
    Desktop::SetText(p, 1001, "250");
    return false;
  }));
  driver_.Then(zbtest::Tab(3));
  driver_.Then(OnPage([](HWND p) { return Desktop::Check(p, 1272, true); }));
  driver_.Click(IDOK);
  OpenGlobalSettings();
  EXPECT_FALSE(driver_.ranOut);

  ASSERT_NO_FATAL_FAILURE(Restart());
  EXPECT_EQ(Config().m_General.nDefaultOldAmount, 10);
  EXPECT_TRUE(Config().m_General.bCreateMonthly);
  EXPECT_EQ(Config().m_General.nCreateMonthlyAmount, 250);
  EXPECT_TRUE(Config().m_General.bDebugClerk);
  driver_.Look([](HWND w) {
    HWND page = zbtest::OpenPage(w);
    EXPECT_EQ(Desktop::ControlText(page, 1000), "10");
    EXPECT_TRUE(zbtest::IsChecked(page, 1006));
    EXPECT_EQ(Desktop::ControlText(page, 1001), "250");
  });
  driver_.Then(zbtest::Tab(3));
  driver_.Look([](HWND w) { EXPECT_TRUE(zbtest::IsChecked(zbtest::OpenPage(w), 1272)); });
  driver_.Click(IDCANCEL);
  OpenGlobalSettings();
  EXPECT_FALSE(driver_.ranOut);
}

}  // namespace
