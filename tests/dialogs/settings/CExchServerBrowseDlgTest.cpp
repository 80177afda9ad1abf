// The Exchange server browse window: an organisation without sites cannot be read here, which
// the window reports once and stays usable for Cancel; one with sites shows its tree, and only a
// server node can be chosen.
#include <gtest/gtest.h>

#include <utility>

#include "corelib/CExchOrg.h"
#include "corelib/CExchServer.h"
#include "corelib/CExchSite.h"
#include "dialogs/settings/CExchServerBrowseDlg.h"
#include "platform/win/DesktopControls.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace {

using platform::DesktopControls;

TEST(CExchServerBrowseDlgTest, UnreadableDirectoryIsReportedAndTheWindowClosesCleanly) {
  zbtest::ScopedTestRoot root;
  CExchOrg org;
  org.m_strName = "Kelvanta";
  // The tree is control 1150, the number the steps of the next test use to select nodes. The
  // organisation is passed by address, so it must outlive the window.
  CExchServerBrowseDlg dlg(NULL, 263, 1150, 180, 181, 182, &org);
  zbtest::StepDriver driver;
  driver.Look([](HWND w) { EXPECT_FALSE(zbtest::IsEnabled(w, IDOK)); });
  driver.Click(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  // Checked with ASSERT because the next line reads the first box, which must not happen on an
  // empty list.
  ASSERT_EQ(driver.boxes.size(), 1u);
  EXPECT_EQ(driver.boxes[0], "Could not connect to the Exchange Server ''\nDAPI and LDAP are not available.");
  EXPECT_EQ(dlg.m_pChosenServer, nullptr);
}

TEST(CExchServerBrowseDlgTest, OnlyAServerNodeEnablesOkAndIsChosen) {
  zbtest::ScopedTestRoot root;
  CExchOrg org;
  org.m_strName = "Kelvanta";
  CExchSite* site = org.AddSite("North", "cn=North");
  ASSERT_NE(site, nullptr);
  CExchServer added;
  added.m_strServerName = "MAIL1";
  // Add returns the new element's index, and the address is taken from the array itself. The last
  // check compares addresses, so the window must hand back the organisation's own server and not a
  // copy. The local variable has been moved from and is not used again.
  CExchServer* server = &site->m_Servers[site->m_Servers.Add(std::move(added))];
  CExchServerBrowseDlg dlg(NULL, 263, 1150, 180, 181, 182, &org);
  zbtest::StepDriver driver;
  driver.Then([](HWND w) { return DesktopControls::SelectTreeItem(w, 1150, "Kelvanta\\North\\MAIL1"); });
  driver.Look([](HWND w) { EXPECT_TRUE(zbtest::IsEnabled(w, IDOK)); });
  // The site is selected between two visits to the server so that OK is seen to go off again;
  // checking the server alone would miss a button that stays enabled once lit.
  driver.Then([](HWND w) { return DesktopControls::SelectTreeItem(w, 1150, "Kelvanta\\North"); });
  driver.Look([](HWND w) { EXPECT_FALSE(zbtest::IsEnabled(w, IDOK)); });
  driver.Then([](HWND w) { return DesktopControls::SelectTreeItem(w, 1150, "Kelvanta\\North\\MAIL1"); });
  driver.Click(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(driver.boxes.empty()) << "an organisation with sites is not read again";
  EXPECT_EQ(dlg.m_pChosenServer, server);
}

}  // namespace
