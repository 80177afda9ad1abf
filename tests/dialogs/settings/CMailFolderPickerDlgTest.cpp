// Tests of the generic mail-folder picker as a window's mail-folder button opens it: the
// preselected folder, choosing another, and New whose folders Cancel deletes again.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/settings/CMailFolderPickerDlg.h"
#include "tests/dialogs/framework/MailSessionFixture.h"

namespace {

using platform::DesktopControls;

const int kTree = 1010;
const int kNewButton = 1023;

class CMailFolderPickerDlgTest : public zbtest::MailSessionTest {
 protected:
  void SetUp() override {
    zbtest::MailSessionTest::SetUp();
    m_folderId.Copy(m_pInbox->m_EntryID);
    CMailFolderPickerDlg::InstallFolderPickers();
  }
  void TearDown() override {
    CKLVDialog::SetFolderPickers(NULL, NULL);
    zbtest::MailSessionTest::TearDown();
  }
  // A window whose mail-folder button works on m_folderId (the Inbox at first) and shows the
  // folder's path in the edit 1002; m_shown gets that text as the window is left.
  INT_PTR RunButtonWindow() {
    CKLVDialog window(10000, NULL);
    window.BindControl(BIND_BUTTON, 1020, NULL);
    window.SetMailFolderButton(1020, 1002, &m_folderId, &m_session);
    m_driver.Look([this](HWND w) { m_shown = platform::Desktop::ControlText(w, 1002).c_str(); });
    m_driver.Click(IDOK);
    return window.DoModal();
  }

  CBinaryValue m_folderId;
  CString m_shown;
};

TEST_F(CMailFolderPickerDlgTest, TheButtonsFolderIsPreselectedAndTheChosenOneFillsTheTarget) {
  CMapiFolder* pChild = NULL;
  ASSERT_TRUE(m_pInbox->CreateSubfolder("Projects", &pChild, FALSE, NULL, FALSE));
  m_driver.Click(1020);
  ExpectSelected(InStore("Inbox"));
  m_driver.Then([this](HWND w) { return DesktopControls::SelectTreeItem(w, kTree, InStore("Inbox\\Projects")); });
  m_driver.Click(IDOK);
  ASSERT_EQ(RunButtonWindow(), IDOK);
  EXPECT_TRUE(m_folderId.IsEqual(pChild->m_EntryID));
  EXPECT_EQ(m_shown, CString((m_store + " / Inbox / Projects").c_str()));
}

TEST_F(CMailFolderPickerDlgTest, FoldersMadeByNewStayOnOkAndGoOnCancel) {
  struct Case {
    int nEnd;
    bool bKept;
  };
  for (const Case& c : {Case{IDOK, true}, Case{IDCANCEL, false}}) {
    SCOPED_TRACE(c.nEnd);
    m_folderId.Copy(m_pInbox->m_EntryID);
    const std::string name = c.bKept ? "Kept" : "Dropped";
    m_driver.Click(1020);
    m_driver.Click(kNewButton);
    m_driver.Look([this](HWND w) {
      EXPECT_EQ(platform::Desktop::ControlText(w, 1067), m_store + " / Inbox");
      EXPECT_EQ(platform::Desktop::ControlText(w, 1066), "Untitled");
    });
    m_driver.Type(1066, name);
    m_driver.Click(IDOK);
    // A folder inside the new one, so Cancel has to remove both.
    m_driver.Click(kNewButton);
    m_driver.Type(1066, "Inner");
    m_driver.Click(IDOK);
    m_driver.Look([this, name](HWND w) {
      EXPECT_NE(DesktopControls::FindTreeItem(w, kTree, InStore("Inbox\\" + name + "\\Inner")), nullptr);
    });
    m_driver.Click(c.nEnd);
    ASSERT_EQ(RunButtonWindow(), IDOK);
    EXPECT_EQ(m_pInbox->FindSubfolderByName(name.c_str()) != NULL, c.bKept);
    EXPECT_EQ(m_shown, c.bKept ? CString((m_store + " / Inbox / " + name + " / Inner").c_str()) : CString());
    // What the store holds, read afresh.
    ASSERT_TRUE(m_pInbox->LoadFolders(TRUE, TRUE));
    EXPECT_EQ(m_pInbox->FindSubfolderByName(name.c_str()) != NULL, c.bKept);
  }
  EXPECT_TRUE(m_driver.boxes.empty());
}

TEST_F(CMailFolderPickerDlgTest, NewWithANameAlreadyThereSelectsThatFolderAndCancelKeepsIt) {
  ASSERT_TRUE(m_pInbox->CreateSubfolder("Existing", NULL, FALSE, NULL, FALSE));
  m_driver.Click(1020);
  m_driver.Click(kNewButton);
  m_driver.Type(1066, "Existing");
  m_driver.Click(IDOK);
  ExpectSelected(InStore("Inbox\\Existing"));
  m_driver.Click(IDCANCEL);
  ASSERT_EQ(RunButtonWindow(), IDOK);
  EXPECT_TRUE(m_driver.boxes.empty());
  EXPECT_TRUE(m_folderId.IsEqual(m_pInbox->m_EntryID));
  ASSERT_TRUE(m_pInbox->LoadFolders(TRUE, TRUE));
  EXPECT_NE(m_pInbox->FindSubfolderByName("Existing"), nullptr);
}

}  // namespace
