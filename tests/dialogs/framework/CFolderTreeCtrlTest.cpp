// Tests of the mail-folder tree on a real profile: hidden default folders, folders left out by
// kind or by the caller with everything below them, size suffixes, and the stores-only view.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/framework/CFolderTreeCtrl.h"
#include "platform/mapi/Profiles.h"
#include "tests/dialogs/framework/MailSessionFixture.h"

namespace {

using platform::DesktopControls;

const int kTree = 1031;

class CFolderTreeCtrlTest : public zbtest::MailSessionTest {
 protected:
  // Builds the tree in the test window with the tree's options as the case sets them.
  void Build(CFolderTreeCtrl& tree) {
    ASSERT_TRUE(m_window.CreateModeless());
    ASSERT_TRUE(tree.Init(&m_session, m_window.GetDlgItem(kTree)));
  }
  bool Shown(const std::string& path) { return DesktopControls::FindTreeItem(m_window.m_hWnd, kTree, path) != nullptr; }
  void TearDown() override {
    if (m_window.m_hWnd) m_window.DestroyWindow();
    zbtest::MailSessionTest::TearDown();
  }
  CMapiFolder* Make(CMapiFolder* pParent, const char* name, const char* containerClass = NULL) {
    CMapiFolder* pFolder = NULL;
    EXPECT_TRUE(pParent->CreateSubfolder(name, &pFolder, FALSE, NULL, FALSE));
    if (pFolder && containerClass) {
      SPropValue value = {};
      value.ulPropTag = PR_CONTAINER_CLASS;
      value.Value.lpszA = const_cast<LPSTR>(containerClass);
      pFolder->m_pFolder->SetProps(1, &value, NULL);
      pFolder->m_strContainerClass = containerClass;
    }
    return pFolder;
  }
  static void SetSize(CMapiFolder* pFolder, LONG nSize) {
    SPropValue value = {};
    value.ulPropTag = PR_MESSAGE_SIZE;
    value.Value.l = nSize;
    pFolder->m_pFolder->SetProps(1, &value, NULL);
  }

  CKLVDialog m_window{10004, NULL};
};

TEST_F(CFolderTreeCtrlTest, FoldersAreLeftOutByRoleKindOrTheCallersChoiceWithTheirBranch) {
  CMapiFolder* pCalendar = Make(m_pInbox, "Meetings", "IPF.Appointment.Special");
  Make(pCalendar, "Inside meetings");
  CMapiFolder* pPrivate = Make(m_pInbox, "Private");
  Make(pPrivate, "Inside private");
  Make(m_pInbox, "Kept");
  CMapPtrToPtr excluded;
  excluded.SetAt(pPrivate, pPrivate);
  CFolderTreeCtrl tree;
  tree.m_bMailFoldersOnly = 1;
  tree.m_bHideDeletedItems = 1;
  tree.m_bHideOutbox = 1;
  tree.m_pExcluded = &excluded;
  Build(tree);
  EXPECT_TRUE(Shown(InStore("Inbox\\Kept")));
  EXPECT_FALSE(Shown(InStore("Inbox\\Meetings")));
  EXPECT_FALSE(Shown(InStore("Inbox\\Private")));
  EXPECT_FALSE(Shown(InStore("Deleted Items")));
  EXPECT_FALSE(Shown(InStore("Outbox")));
  EXPECT_TRUE(Shown(InStore("Sent Items")));
}

TEST_F(CFolderTreeCtrlTest, SizesShowInWholeKilobytesAndNotAtAll) {
  SetSize(Make(m_pInbox, "Big"), 5000);
  SetSize(Make(m_pInbox, "Small"), 1000);
  CFolderTreeCtrl tree;
  tree.m_bShowSizes = 1;
  Build(tree);
  EXPECT_TRUE(Shown(InStore("Inbox\\Big (4 KB)")));
  EXPECT_TRUE(Shown(InStore("Inbox\\Small")));
}

TEST_F(CFolderTreeCtrlTest, TheStoresOnlyViewShowsPersonalFoldersWithoutFolders) {
  ASSERT_EQ(platform::Profiles::AddPersonalFolders("Test", "C:\\Archive.pst", "Archive"), S_OK);
  ASSERT_TRUE(m_session.EnumStores());
  ASSERT_TRUE(m_session.LoadAllFolders(TRUE));
  CFolderTreeCtrl tree;
  tree.m_bStoresOnly = 1;
  Build(tree);
  EXPECT_FALSE(Shown(m_store));
  HTREEITEM hArchive = DesktopControls::FindTreeItem(m_window.m_hWnd, kTree, "Archive");
  ASSERT_NE(hArchive, nullptr);
  EXPECT_EQ(tree.GetTreeCtrl()->GetChildItem(hArchive), nullptr);
}

}  // namespace
