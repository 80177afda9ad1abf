// Tests of the mail folder browse window as a user drives it: one folder chosen into the
// caller's folder, OK following the node kind, New with its refusals, and several folders
// checked, with whole branches, into the caller's list.
#include <gtest/gtest.h>

#include <string>

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "dialogs/settings/CFolderBrowseDlg.h"
#include "tests/dialogs/framework/MailSessionFixture.h"

namespace {

using platform::DesktopControls;

const int kTree = 1010;
const int kNewButton = 1023;

class CFolderBrowseDlgTest : public zbtest::MailSessionTest {
 protected:
  void SetUp() override {
    // The base class comes first because m_pInbox is used on the next line. Each test then starts
    // with Inbox\Projects in place.
    zbtest::MailSessionTest::SetUp();
    ASSERT_TRUE(m_pInbox->CreateSubfolder("Projects", NULL, FALSE, NULL, FALSE));
  }
  auto Select(const std::string& path) {
    // The step runs after this function has returned, so it holds its own copy of the path. The
    // store's name is put in front only when the step runs.
    return [this, path](HWND w) { return DesktopControls::SelectTreeItem(w, kTree, InStore(path)); };
  }
  void ExpectOk(bool bEnabled) {
    m_driver.Look([bEnabled](HWND w) { EXPECT_EQ(zbtest::IsEnabled(w, IDOK), bEnabled); });
  }
};

TEST_F(CFolderBrowseDlgTest, TheChosenFolderIsOpenedIntoTheCallersFolder) {
  CMapiFolder target;
  // The same folder object serves both ways: its identity chooses the node selected at the start,
  // and OK replaces it with the folder chosen.
  target.CopyIdentity(*m_pInbox);
  CFolderBrowseDlg dlg(135, NULL);
  dlg.SetupSingleSelect(&m_session, &target);
  ExpectSelected(InStore("Inbox"));
  m_driver.Look([this](HWND w) {
    // Outbox and Deleted Items are left out unless asked for.
    EXPECT_EQ(DesktopControls::FindTreeItem(w, kTree, InStore("Outbox")), nullptr);
    EXPECT_EQ(DesktopControls::FindTreeItem(w, kTree, InStore("Deleted Items")), nullptr);
  });
  m_driver.Then([this](HWND w) { return DesktopControls::SelectTreeItem(w, kTree, m_store); });
  ExpectOk(false);  // a store is not a folder
  m_driver.Then(Select("Inbox\\Projects"));
  ExpectOk(true);
  m_driver.Click(IDOK);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(target.m_strName, "Projects");
  // The caller gets a folder that is already open, not just its name and identity.
  EXPECT_TRUE(target.IsOpen());
  EXPECT_EQ(dlg.GetSelectionText(), "Projects");
}

TEST_F(CFolderBrowseDlgTest, AFolderNoLongerThereSelectsNothingAndStoresCanBeAllowed) {
  CMapiFolder target;
  target.CopyIdentity(*m_pInbox);
  // Puts a store identity in place of the Inbox's own, so the folder cannot be found in the tree.
  // The entry identity stays as it was, and the last check uses it to show that Cancel left the
  // target alone.
  target.m_StoreEntryID.FromHex("00112233");
  CFolderBrowseDlg dlg(135, NULL);
  // Set before SetupSingleSelect. With it the store node enables OK, where the test above sees the
  // same node disable it.
  dlg.m_bStoresSelectable = 1;
  dlg.m_bShowDeletedItems = 1;
  dlg.SetupSingleSelect(&m_session, &target);
  m_driver.Look([this](HWND w) {
    EXPECT_EQ(SendDlgItemMessageA(w, kTree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
    EXPECT_FALSE(zbtest::IsEnabled(w, IDOK));
    EXPECT_NE(DesktopControls::FindTreeItem(w, kTree, InStore("Deleted Items")), nullptr);
  });
  m_driver.Then([this](HWND w) { return DesktopControls::SelectTreeItem(w, kTree, m_store); });
  ExpectOk(true);
  m_driver.Click(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_TRUE(target.m_EntryID.IsEqual(m_pInbox->m_EntryID));
}

TEST_F(CFolderBrowseDlgTest, NewRefusesAnEmptyOrTakenNameAndOffersTheWindowAgain) {
  CMapiFolder target;
  target.CopyIdentity(*m_pInbox);
  CFolderBrowseDlg dlg(135, NULL);
  dlg.SetupSingleSelect(&m_session, &target);
  // One click on New serves three names, as the New window comes back after each refusal. The
  // empty name gives the first box, "projects" the second because it matches Projects regardless
  // of case, and "Reports" is accepted.
  m_driver.Click(kNewButton);
  m_driver.Look([](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, 1067), "Inbox");
    EXPECT_EQ(platform::Desktop::ControlText(w, 1066), "Untitled");
  });
  m_driver.Type(1066, "");
  m_driver.Click(IDOK);
  m_driver.Type(1066, "projects");
  m_driver.Click(IDOK);
  m_driver.Type(1066, "Reports");
  m_driver.Click(IDOK);
  ExpectSelected(InStore("Inbox\\Reports"));
  // The next New proposes the last name typed.
  m_driver.Click(kNewButton);
  m_driver.Look([](HWND w) { EXPECT_EQ(platform::Desktop::ControlText(w, 1066), "Reports"); });
  // The first Cancel closes the second New window and the next one closes the browse window.
  m_driver.Click(IDCANCEL);
  m_driver.Click(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  ASSERT_EQ(m_driver.boxes.size(), 2u);
  EXPECT_EQ(m_driver.boxes[0],
            "You must enter a name for the new folder.\nClick 'Cancel' if you do not want to create a new folder.");
  EXPECT_EQ(m_driver.boxes[1],
            "The folder 'projects' already exists under the folder 'Inbox'.\nPlease enter a unique name for your new "
            "folder.");
  // The browse window keeps what New made, even on Cancel.
  ASSERT_TRUE(m_pInbox->LoadFolders(TRUE, TRUE));
  // Looked up after the subfolders have been loaded anew, so the folder is found in the store and
  // not just in the window's tree.
  EXPECT_NE(m_pInbox->FindSubfolderByName("Reports"), nullptr);
}

TEST_F(CFolderBrowseDlgTest, CheckedFoldersAndWholeBranchesReplaceTheCallersList) {
  struct Case {
    bool bCheck;
    const char* expected;
  };
  // Both rounds start with Inbox checked. In the first, 1024 adds the branch below it and Sent
  // Items is checked by hand, giving three names with the child Projects ahead of its parent. In
  // the second, Inbox is toggled off and nothing is left.
  for (const Case& c : {Case{true, "Projects; Inbox; Sent Items"}, Case{false, ""}}) {
    SCOPED_TRACE(c.expected);
    CMapiFolderArray targets;
    targets.SetSize(1);
    targets[0].CopyIdentity(*m_pInbox);
    CFolderBrowseDlg dlg(163, NULL);
    dlg.SetupMultiSelect(&m_session, &targets);
    m_driver.Look([this](HWND w) {
      HTREEITEM hInbox = DesktopControls::FindTreeItem(w, kTree, InStore("Inbox"));
      ASSERT_NE(hInbox, nullptr);
      // A tree item keeps its state image number from bit 12 upward, and for check boxes 1 is
      // clear and 2 is checked. An item state of 0x2000 shifted right by 12 gives 2.
      EXPECT_EQ(SendDlgItemMessageA(w, kTree, TVM_GETITEMSTATE, WPARAM(hInbox), TVIS_STATEIMAGEMASK) >> 12, 2);
    });
    if (c.bCheck) {
      m_driver.Click(1024);
      m_driver.Then([this](HWND w) { return DesktopControls::CheckTreeItem(w, kTree, InStore("Sent Items")); });
    } else {
      m_driver.Then([this](HWND w) { return DesktopControls::CheckTreeItem(w, kTree, InStore("Inbox")); });
    }
    m_driver.Click(IDOK);
    // OK is accepted with nothing checked as well, and then the caller's list, which held Inbox,
    // ends up empty.
    ASSERT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetSelectionText(), c.expected);
  }
}

TEST_F(CFolderBrowseDlgTest, APersonalFoldersFileIsMadeFromTheTemplateAddedAndOfferedOnce) {
  // Archive has to be in the profile before the window opens: it is the one store the tree shows
  // at first and the file that New must later refuse.
  ASSERT_EQ(platform::Profiles::AddPersonalFolders("Test", "C:\\Archive.pst", "Archive"), S_OK);
  platform::Profiles::PublishSharedSession("Test");
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta",
                       KEY_ALL_ACCESS, TRUE));
  ASSERT_TRUE(key.SetStringValue("Path", "C:\\Zorbel"));
  ASSERT_TRUE(::CreateDirectoryA("C:\\Zorbel", NULL));
  // An empty file is enough to stand as the template. It is opened without sharing, so the handle
  // has to be closed before the window can read the file.
  HANDLE hFile = ::CreateFileA("C:\\Zorbel\\NewPST.dat", GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(hFile, INVALID_HANDLE_VALUE);
  ::CloseHandle(hFile);
  // Archive joined the profile after the fixture had set up the session, so the stores are listed
  // again before the window uses them.
  m_session.EnumStores();

  CMapiFolder target;
  CFolderBrowseDlg dlg(135, NULL);
  dlg.m_bPstMode = 1;
  dlg.m_bStoresSelectable = 1;
  dlg.SetupSingleSelect(&m_session, &target);
  m_driver.Look([this](HWND w) {
    EXPECT_EQ(DesktopControls::FindTreeItem(w, kTree, m_store), nullptr);  // the mailbox is no .pst
    EXPECT_NE(DesktopControls::FindTreeItem(w, kTree, "Archive"), nullptr);
  });
  m_driver.Click(kNewButton);
  // Year.pst does not exist yet, so the file dialog first asks whether to create it. The new store
  // is then added and selected in the tree.
  m_driver.Type(1152, "C:\\Year.pst");
  m_driver.Click(IDOK);
  ExpectSelected("Year");
  m_driver.Click(kNewButton);
  m_driver.Type(1152, "C:\\Archive.pst");
  m_driver.Click(IDOK);
  // The OK before this one belongs to the file dialog, whose choice is refused; this one closes
  // the browse window. Year is still selected, so it becomes the target.
  m_driver.Click(IDOK);
  INT_PTR nResult = dlg.DoModal();
  // Withdrawn before the result is checked, because a failed ASSERT leaves the test at once and
  // the session would stay published.
  platform::Profiles::WithdrawSharedSession();
  ASSERT_EQ(nResult, IDOK);
  // The file dialog's question whether to create the missing file, then the refusal.
  ASSERT_EQ(m_driver.boxes.size(), 2u);
  EXPECT_EQ(m_driver.boxes[0].rfind("C:\\Year.pst", 0), 0u) << m_driver.boxes[0];
  EXPECT_EQ(m_driver.boxes[1], "The personal folders file you selected, 'C:\\Archive.pst' is already in your mail profile.");
  CBinaryValue yearId;
  ASSERT_TRUE(m_session.FindPstStoreID("C:\\Year.pst", yearId));
  // Two empty identities could compare as equal, so this check gives the comparison below its
  // meaning.
  EXPECT_FALSE(yearId.IsEmpty());
  EXPECT_TRUE(target.m_StoreEntryID.IsEqual(yearId));
  EXPECT_TRUE(target.IsOpen());
  CFileSystem files;
  BOOL bFound = FALSE;
  ASSERT_TRUE(files.FileExists("C:\\Year.pst", bFound));
  EXPECT_TRUE(bFound);
}

}  // namespace
