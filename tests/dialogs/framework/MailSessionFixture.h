// A mail profile "Test" on the stand-in store with a logged-on session whose stores and mail
// folders are loaded, and a desktop driver, for the tests of the mail folder windows.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "corelib/CMapiSession.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace zbtest {

class MailSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AddFrameworkTestTemplates();
    ASSERT_EQ(platform::Profiles::Create("Test", "Test User", "test.user@example.com", true), S_OK);
    MAPIInitialize(nullptr);
    ASSERT_TRUE(m_session.LogonProfile("Test")) << m_session.GetStatusText();
    ASSERT_TRUE(m_session.EnumStores());
    ASSERT_TRUE(m_session.LoadAllFolders(TRUE));
    m_pInbox = m_session.GetDefaultInbox();
    ASSERT_NE(m_pInbox, nullptr);
    m_store = std::string(m_session.GetDefaultStore()->m_strName);
  }
  void TearDown() override {
    m_session.Logoff();
    MAPIUninitialize();
  }
  // A label path in the tree below the default store's node.
  std::string InStore(const std::string& path) const { return m_store + "\\" + path; }
  // A step that expects the tree 1010 to have the node of that label path selected.
  void ExpectSelected(const std::string& path) {
    m_driver.Look([path](HWND w) {
      HTREEITEM hSelected = reinterpret_cast<HTREEITEM>(SendDlgItemMessageA(w, 1010, TVM_GETNEXTITEM, TVGN_CARET, 0));
      EXPECT_NE(hSelected, nullptr);
      EXPECT_EQ(hSelected, platform::DesktopControls::FindTreeItem(w, 1010, path));
    });
  }

  ScopedTestRoot m_root;
  StepDriver m_driver;
  CMapiSession m_session;
  CMapiFolder* m_pInbox = nullptr;
  std::string m_store;
};

}  // namespace zbtest
