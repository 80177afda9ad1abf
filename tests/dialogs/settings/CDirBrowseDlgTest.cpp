// Tests of the folder browse window as a user drives it: choosing a folder through a window's
// folder button, the starting path, nodes without a folder, a typed path, Cancel, and New with
// its failure text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "dialogs/settings/CDirBrowseDlg.h"
#include "dialogs/settings/CMailFolderPickerDlg.h"
#include "platform/win/MachineRoot.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace {

namespace fs = std::filesystem;
using platform::DesktopControls;

const int kTree = 1010;
const int kPathEdit = 1109;
const int kNewButton = 1023;
const int kNewName = 1066;
// Labels from the root down, joined by backslashes, as FindTreeItem and SelectTreeItem take them.
// The drive node's text comes from the label "SYSTEM" that SetUp stores, shown with just its first
// letter upper case, so the two must change together.
const char kDrive[] = "Desktop\\MyComputer\\System (C:)";

// Asks the tree for its caret item, which is the selected one. The result is NULL when nothing is
// selected, and the test of a missing starting folder relies on that.
HTREEITEM Selection(HWND dialog) {
  return reinterpret_cast<HTREEITEM>(SendDlgItemMessageA(dialog, kTree, TVM_GETNEXTITEM, TVGN_CARET, 0));
}

class CDirBrowseDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The numbers count by position, so their order must match the one SetResourceIds expects. The
    // tree, path, New and name numbers appear again as constants at the top, and 1205 is written
    // out in the test of New; change both places together.
    static const int kIds[CDirBrowseDlg::kResourceCount] = {212, 1010, 1109, 1023, 205, 201, 202, 204, 199, 206,
                                                            207, 210, 208, 211, 200, 203, 209, 213, 1205, 1066};
    CDirBrowseDlg::SetResourceIds(kIds);
    zbtest::AddFrameworkTestTemplates();
    platform::MachineRoot::SetSetting("Drive.C.Label", "SYSTEM");
    // Made on the host's disk beneath drive_c, which the window sees as C:\. The nested pair gives
    // the tests an existing parent and child to open, select and collide with.
    fs::create_directories(DriveC() / "Program Files" / "Zorbel Data");
  }
  // The pickers are set through a static function, so those installed by the first test would
  // otherwise still be in place for the tests after it.
  void TearDown() override { CKLVDialog::SetFolderPickers(NULL, NULL); }
  fs::path DriveC() const { return m_root.Path() / "drive_c"; }

  // Runs the window from the path; the result, and the path it leaves.
  INT_PTR Browse(CString& path) { return CDirBrowseDlg::Browse(NULL, "Choose", 0, path); }

  // Declared ahead of the driver, so the root is built first and destroyed last, and exists for as
  // long as the driver does.
  zbtest::ScopedTestRoot m_root;
  zbtest::StepDriver m_driver;
};

TEST_F(CDirBrowseDlgTest, AFolderButtonOpensTheWindowAndTheChosenFolderFillsItsTarget) {
  CMailFolderPickerDlg::InstallFolderPickers();
  CKLVDialog window(10000, NULL);
  CString target = "unchanged";
  // Ties the text of control 1002 to target. The chosen path therefore passes through two windows:
  // the browse window fills 1002, and OK in the outer window copies 1002 into target.
  window.BindControl(BIND_TEXT, 1002, &target);
  window.SetBrowseDirButton(1020, 1002);
  // The steps are queued here and can act only once DoModal has a window open, so their order in
  // the code is the order of the user's actions.
  m_driver.Click(1020);
  m_driver.Then([](HWND w) { return DesktopControls::ExpandTreeItem(w, kTree, kDrive); });
  m_driver.Then([](HWND w) {
    // Folder names show with only their first letter upper case.
    return DesktopControls::SelectTreeItem(w, kTree, std::string(kDrive) + "\\Program files");
  });
  m_driver.Look([](HWND w) {
    // The path carries the spelling found on disk, "Program Files", and a closing backslash,
    // although the node just selected is labelled "Program files".
    EXPECT_EQ(platform::Desktop::ControlText(w, kPathEdit), "C:\\Program Files\\");
    EXPECT_TRUE(zbtest::IsEnabled(w, IDOK));
  });
  // This OK closes the browse window, so the next step is handed the outer window and can read
  // 1002 there. The second OK then ends the outer window.
  m_driver.Click(IDOK);
  m_driver.Look([](HWND w) { EXPECT_EQ(platform::Desktop::ControlText(w, 1002), "C:\\Program Files\\"); });
  m_driver.Click(IDOK);
  ASSERT_EQ(window.DoModal(), IDOK);
  EXPECT_EQ(target, "C:\\Program Files\\");
  EXPECT_TRUE(m_driver.boxes.empty());
}

TEST_F(CDirBrowseDlgTest, TheStartingFolderIsSelectedAndNodesWithoutAFolderDisableOk) {
  CString path = "C:\\Program Files\\Zorbel Data\\";
  m_driver.Look([](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, kPathEdit), "C:\\Program Files\\Zorbel Data\\");
    HTREEITEM hSelected = Selection(w);
    EXPECT_NE(hSelected, nullptr);
    EXPECT_EQ(hSelected, DesktopControls::FindTreeItem(w, kTree, std::string(kDrive) + "\\Program files\\Zorbel data"));
  });
  // My Computer is a node without a folder, so OK goes off and the path is emptied. Going on to
  // Desktop, which does have a folder, shows that both come back.
  m_driver.Then([](HWND w) { return DesktopControls::SelectTreeItem(w, kTree, "Desktop\\MyComputer"); });
  m_driver.Look([](HWND w) {
    EXPECT_FALSE(zbtest::IsEnabled(w, IDOK));
    EXPECT_EQ(platform::Desktop::ControlText(w, kPathEdit), "");
  });
  m_driver.Then([](HWND w) { return DesktopControls::SelectTreeItem(w, kTree, "Desktop"); });
  m_driver.Look([](HWND w) {
    EXPECT_TRUE(zbtest::IsEnabled(w, IDOK));
    EXPECT_EQ(platform::Desktop::ControlText(w, kPathEdit), "C:\\Documents and Settings\\User\\Desktop\\");
  });
  // A path typed by hand is taken as it stands.
  m_driver.Type(kPathEdit, "D:\\Not there");
  // OK works although D:\Not there was never created. The path returned also has no backslash
  // added, unlike the paths that come from tree nodes.
  m_driver.Click(IDOK);
  ASSERT_EQ(Browse(path), IDOK);
  EXPECT_EQ(path, "D:\\Not there");
}

TEST_F(CDirBrowseDlgTest, AMissingStartingFolderSelectsNothingAndCancelKeepsThePath) {
  CString path = "C:\\Program Files\\Gone\\";
  m_driver.Look([](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, kPathEdit), "C:\\Program Files\\Gone\\");
    // The path box keeps the missing folder's name while the tree has no caret item, so the window
    // does not fall back to selecting the nearest parent.
    EXPECT_EQ(Selection(w), nullptr);
    // The folders above it that exist were opened on the way.
    EXPECT_NE(DesktopControls::FindTreeItem(w, kTree, std::string(kDrive) + "\\Program files\\Zorbel data"), nullptr);
  });
  m_driver.Click(IDCANCEL);
  EXPECT_EQ(Browse(path), IDCANCEL);
  EXPECT_EQ(path, "C:\\Program Files\\Gone\\");
}

TEST_F(CDirBrowseDlgTest, NewCreatesTheFolderUnderTheSelectedOneAndShowsIt) {
  CString path = "C:\\Program Files\\";
  // No node is selected by hand first: the starting path has already selected Program Files, and
  // the New window shows that folder in 1205 as the parent.
  m_driver.Click(kNewButton);
  m_driver.Look([](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, 1205), "C:\\Program Files\\");
    EXPECT_EQ(platform::Desktop::ControlText(w, kNewName), "Untitled");
  });
  m_driver.Type(kNewName, "Reports");
  m_driver.Click(IDOK);
  m_driver.Look([](HWND w) {
    EXPECT_NE(DesktopControls::FindTreeItem(w, kTree, std::string(kDrive) + "\\Program files\\Reports"), nullptr);
  });
  // A folder that is already there counts as made.
  m_driver.Click(kNewButton);
  // SetUp has already made this folder, so the name collides on purpose. The empty list of boxes
  // at the end proves that no failure was reported for it.
  m_driver.Type(kNewName, "Zorbel Data");
  m_driver.Click(IDOK);
  m_driver.Click(IDCANCEL);
  // Cancel here gives up the choice of a folder but does not undo New: Reports is still on the
  // disk afterwards.
  EXPECT_EQ(Browse(path), IDCANCEL);
  EXPECT_TRUE(fs::is_directory(DriveC() / "Program Files" / "Reports"));
  EXPECT_TRUE(m_driver.boxes.empty());
}

TEST_F(CDirBrowseDlgTest, AFolderThatCannotBeMadeIsReportedAndTheWindowStaysOpen) {
  CString path = "C:\\Program Files\\";
  m_driver.Click(kNewButton);
  // Windows does not allow a bar in a file name, so creating this folder has to fail whatever the
  // parent holds.
  m_driver.Type(kNewName, "Bad|Name");
  m_driver.Click(IDOK);
  // Cancelling the New window makes nothing.
  m_driver.Click(kNewButton);
  m_driver.Type(kNewName, "Dropped");
  m_driver.Click(IDCANCEL);
  // After the failure and the cancelled New, the browse window is still open on the same parent,
  // and the OK that follows can still accept it.
  m_driver.Look([](HWND w) { EXPECT_EQ(platform::Desktop::ControlText(w, kPathEdit), "C:\\Program Files\\"); });
  m_driver.Click(IDOK);
  ASSERT_EQ(Browse(path), IDOK);
  ASSERT_EQ(m_driver.boxes.size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this is a test for a
  // prefix. What follows the path in the message is left open and is printed if the check fails.
  EXPECT_EQ(m_driver.boxes[0].rfind("Could not create the directory: C:\\Program Files\\Bad|Name", 0), 0u)
      << m_driver.boxes[0];
  EXPECT_FALSE(fs::exists(DriveC() / "Program Files" / "Dropped"));
}

}  // namespace
