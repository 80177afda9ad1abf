// The Global Settings window as a user drives it: edits on every page written on OK and found
// again by a fresh configuration, own addresses whose domain becomes an accepted sender only on
// OK and only once, and the controls the administrator's forced settings lock.
#include <gtest/gtest.h>

#include "dialogs/settings/CGlobalSettingsDlg.h"
#include "tests/dialogs/settings/SettingsWindowTest.h"

namespace {

using platform::Desktop;
using platform::DesktopControls;
using zbtest::OnPage;
using zbtest::Tab;

class CGlobalSettingsDlgTest : public zbtest::SettingsWindowTest<CGlobalSettingsDlg> {
 protected:
  void AddAddress(const std::string& address) { AddText(5, address); }
  // Reads the log as a file on the test machine, so it shows what was written out and not what the
  // window holds in memory.
  std::string Log() { return zbtest::MachineFileText(root_, config_->GetLogFileName()); }
};

TEST_F(CGlobalSettingsDlgTest, EditsOnEveryPageAreWrittenOnOkAndReadBackByAFreshConfiguration) {
  driver_.Look([](HWND w) {
    char caption[64] = {};
    GetWindowTextA(w, caption, sizeof caption);
    EXPECT_EQ(std::string(caption), "Zorbel Global Settings");
    HWND page = zbtest::OpenPage(w);
    EXPECT_EQ(Desktop::ControlText(page, 1000), "7");
    EXPECT_EQ(Desktop::ControlText(page, 1004), "day(s)");
    EXPECT_FALSE(zbtest::IsEnabled(page, 1001)) << "monthly sub-folders are off";
  });
  // Three steps up from the 7 seen above, which is where the 10 read back at the end comes from.
  driver_.Then(OnPage([](HWND p) { return DesktopControls::Spin(p, 1003, 3); }));
  // This box has to be checked before the next step, since 1001 is disabled until monthly
  // sub-folders are on.
  driver_.Then(OnPage([](HWND p) { return Desktop::Check(p, 1006, true); }));
  driver_.Then(OnPage([](HWND p) {
    EXPECT_TRUE(zbtest::IsEnabled(p, 1001));
    Desktop::SetText(p, 1001, "250");
    return false;
  }));
  // OnPage works on the page that is open, so each change of tab has to come before the steps
  // meant for that page.
  driver_.Then(Tab(1));
  driver_.Then(OnPage([](HWND p) {
    Desktop::SetText(p, 1010, "From");
    return false;
  }));
  driver_.Then(OnPage([](HWND p) { return Desktop::Check(p, 1012, false); }));
  driver_.Then(Tab(2));
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(zbtest::OpenPage(w), 1290), "30 seconds"); });
  // The list's position is what gets saved: entry 3 is read back as a wait type of 3. The trackbar
  // works alike, with position 4 read back as 4.
  driver_.Then(OnPage([](HWND p) { return Desktop::Select(p, 1290, 3); }));
  driver_.Then(OnPage([](HWND p) { return DesktopControls::SetTrackbar(p, 1287, 4); }));
  driver_.Then(Tab(3));
  // One debug switch is turned on, and the read-back also checks that its neighbour bDebugGeneral
  // stayed off, so a mix-up between the two would show.
  driver_.Then(OnPage([](HWND p) { return Desktop::Check(p, 1272, true); }));
  driver_.Click(IDOK);
  ASSERT_EQ(Run(), IDOK);

  // A second configuration for the same profile reads the saved settings. Checking config_ instead
  // would pass even if OK had changed memory and written nothing.
  CConfigZB fresh;
  fresh.m_strProfileName = "Test";
  ASSERT_TRUE(fresh.ReadAll()) << fresh.m_Status.GetText();
  EXPECT_EQ(fresh.m_General.nDefaultOldAmount, 10);
  EXPECT_TRUE(fresh.m_General.bCreateMonthly);
  EXPECT_EQ(fresh.m_General.nCreateMonthlyAmount, 250);
  EXPECT_EQ(std::string(fresh.m_General.strReceivedName), "From");
  EXPECT_FALSE(fresh.m_General.bPromptReversal);
  EXPECT_EQ(fresh.m_General.nMainLoopWaitType, 3);
  EXPECT_EQ(fresh.m_General.nCpuUsageType, 4);
  EXPECT_TRUE(fresh.m_General.bDebugClerk);
  EXPECT_FALSE(fresh.m_General.bDebugGeneral);
}

TEST_F(CGlobalSettingsDlgTest, AnOwnAddressMakesItsDomainAnAcceptedSenderOnlyOnOkAndOnlyOnce) {
  // Cancel: the address and its domain are both dropped.
  AddAddress("me@example.org");
  driver_.Click(IDCANCEL);
  ASSERT_EQ(Run(), IDCANCEL);
  // An entry here would mean that the domain was added while the address was being typed in,
  // without waiting for OK.
  EXPECT_EQ(config_->m_Spam.AcceptSenders.GetSize(), 0);

  // OK: two addresses of one domain and one without a domain; an address removed again before
  // OK leaves no entry either.
  AddAddress("me@example.org");
  // The domain differs from the first one in case alone and must count as the same, so one sender
  // is expected, spelled as it was first entered.
  AddAddress("also.me@EXAMPLE.org");
  AddAddress("localname");
  AddAddress("gone@removed.net");
  driver_.Then(OnPage([](HWND p) { return DesktopControls::SelectListBoxItems(p, 1008, {3}); }));
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, 4); }));
  driver_.Click(IDOK);
  ASSERT_EQ(Run(), IDOK);
  ASSERT_EQ(config_->m_General.EmailAddresses.GetSize(), 3);
  ASSERT_EQ(config_->m_Spam.AcceptSenders.GetSize(), 1);
  EXPECT_EQ(std::string(config_->m_Spam.AcceptSenders[0]), "@example.org");
  const std::string log = Log();
  EXPECT_NE(log.find("Added '@example.org' to the accepted senders"), std::string::npos) << log;
  // The domain of the removed address must not reach the log either, which shows that the senders
  // are worked out from the addresses left at OK.
  EXPECT_EQ(log.find("removed.net"), std::string::npos) << log;

  CConfigZB fresh;
  fresh.m_strProfileName = "Test";
  ASSERT_TRUE(fresh.ReadAll());
  EXPECT_EQ(fresh.m_General.EmailAddresses.GetSize(), 3);
}

TEST_F(CGlobalSettingsDlgTest, ForcedSettingsLockTheirControls) {
  struct Case {
    bool forceOld, forceNames;
  } cases[] = {{true, false}, {false, true}};
  // Each round forces one setting and leaves the other free, so a control tied to the wrong flag
  // fails in one of the two. Both flags are set anew each time and nothing carries over.
  for (const Case& c : cases) {
    config_->m_Admin.bForceOldMailDays = c.forceOld;
    config_->m_Admin.bForceSentReceivedNames = c.forceNames;
    // Turned on so that the name boxes would be enabled by themselves. If they are disabled on the
    // second page, the forced setting is the cause.
    config_->m_General.bCreateSentReceived = TRUE;
    driver_.Look([c](HWND w) {
      HWND page = zbtest::OpenPage(w);
      for (int id : {1000, 1003, 1004}) EXPECT_EQ(zbtest::IsEnabled(page, id), !c.forceOld) << id;
      EXPECT_TRUE(zbtest::IsEnabled(page, 1006));
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 1261)));
    });
    driver_.Then(Tab(1));
    driver_.Look([c](HWND w) {
      HWND page = zbtest::OpenPage(w);
      EXPECT_EQ(zbtest::IsEnabled(page, 1044), !c.forceNames);
      EXPECT_EQ(zbtest::IsEnabled(page, 1010), !c.forceNames) << "the names follow 1044";
    });
    // Matters in the round where the names are free: clearing 1044 must disable both name boxes.
    // With the names forced 1044 is locked, and the look that follows returns early.
    driver_.Then(OnPage([](HWND p) { return Desktop::Check(p, 1044, false); }));
    driver_.Look([c](HWND w) {
      if (c.forceNames) return;
      for (int id : {1010, 1011}) EXPECT_FALSE(zbtest::IsEnabled(zbtest::OpenPage(w), id)) << id;
    });
    // Cancel keeps the cleared 1044 from being saved before the next round.
    driver_.Click(IDCANCEL);
    EXPECT_EQ(Run(), IDCANCEL);
  }
}

}  // namespace
