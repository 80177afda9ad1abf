// Tests of anchors and kept window positions: a resized window moves and stretches its anchored
// controls (two stacked lists sharing the height), keeps its minimum size, reopens where it was
// closed, keeps nothing without a profile or when minimised, and minimises the window it was
// opened over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/CRegistryKey.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"
#include "tests/support/TestResources.h"

namespace {

// In dialog units the lists take up 5 to 55 and 60 to 110 from the top, with the buttons below at
// 120. WS_THICKFRAME gives the window a sizing border.
const char kTemplates[] = R"(
DIALOG 10240
  CAPTION "Resizable"
  SIZE 0 0 200 150
  STYLE WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME
  CONTROL 1601 LISTBOX "" 5 5 190 50
  CONTROL 1602 LISTBOX "" 5 60 190 50
  CONTROL 1 BUTTON "OK" 90 120 50 14 BS_DEFPUSHBUTTON
  CONTROL 2 BUTTON "Cancel" 145 120 50 14
END
)";

// Has to match the names that SetUp passes to SetPlacementKeyNames, as both appear in this path.
const char kWindowsKey[] = "Software\\Kelvanta\\Zorbel 6.0\\Outlook\\Windows";

// Two lists sharing the height gained, the buttons below them.
class CResizableDialog : public CKLVDialog {
 public:
  // Without anchors the same template serves to show that such a window takes a kept position but
  // does not store one.
  explicit CResizableDialog(CWnd* pParent = NULL, bool anchored = true) : CKLVDialog(10240, pParent) {
    if (!anchored) return;
    // Both lists grow in width and height. The last argument makes the second list also move down,
    // by what the list above it gains.
    AddAnchor(1601, 1, 1, 0, 0);
    AddAnchor(1602, 1, 1, 0, 1);
    AddAnchor(1, 0, 0, 1, 1);
    // With all four values 0 the button still follows the lower right corner: the test expects it
    // to move by the same 100 and 60 as button 1.
    AddAnchor(2, 0, 0, 0, 0);
    // Sharing splits the height gained between the two lists. Without it each would claim the full
    // 60 and they would overlap.
    ShareAnchorHeight(1601);
    ShareAnchorHeight(1602);
  }
};

// Gives a control's rectangle in client coordinates, so moving the dialog does not change it.
// GetWindowRect answers in screen coordinates, and each corner is converted as a POINT: left and
// top, then right and bottom.
RECT ClientRectOf(HWND dialog, int id) {
  RECT rc;
  ::GetWindowRect(::GetDlgItem(dialog, id), &rc);
  ::ScreenToClient(dialog, reinterpret_cast<LPPOINT>(&rc.left));
  ::ScreenToClient(dialog, reinterpret_cast<LPPOINT>(&rc.right));
  return rc;
}

RECT WindowRectOf(HWND hWnd) {
  RECT rc;
  ::GetWindowRect(hWnd, &rc);
  return rc;
}

// dx and dy are pixels added to the outer size. The frame keeps its thickness, so the client area
// grows by the same amounts.
void Resize(HWND hWnd, int dx, int dy) {
  RECT rc = WindowRectOf(hWnd);
  ::SetWindowPos(hWnd, NULL, 0, 0, rc.right - rc.left + dx, rc.bottom - rc.top + dy, SWP_NOMOVE | SWP_NOZORDER);
}

bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Reads the position stored for a template from the value named after its id, "10240" for
// instance. A missing key or value gives an empty vector, which the tests read as "nothing kept".
std::vector<LONG> Kept(UINT nTemplateId) {
  CRegistryKey key;
  CBinaryValue value;
  std::vector<LONG> out;
  CString name;
  name.Format("%d", int(nTemplateId));
  if (!key.Open(HKEY_CURRENT_USER, kWindowsKey, KEY_READ) || !key.GetBinaryValue(name, value)) return out;
  // Each four bytes form one LONG, lowest byte first: 0x28, 0, 0, 0 gives 40. Sixteen bytes make
  // four numbers, and a tail shorter than four bytes is left out.
  for (int at = 0; at + 4 <= value.GetSize(); at += 4)
    out.push_back(LONG(DWORD(value.GetByte(at)) | DWORD(value.GetByte(at + 1)) << 8 |
                       DWORD(value.GetByte(at + 2)) << 16 | DWORD(value.GetByte(at + 3)) << 24));
  return out;
}

class CKLVDialogPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::AddTestResources(kTemplates);
    // The key names are static and outlast a window, so they are set before each test and replaced
    // again in TearDown.
    CKLVDialog::SetPlacementKeyNames("Zorbel 6.0", "Outlook");
  }
  void TearDown() override { CKLVDialog::SetPlacementKeyNames("", ""); }
  zbtest::ScopedTestRoot m_root;
};

// The first look records the layout, then resizes and moves the window; the second compares the
// controls with that record. The last part opens a new object to show that the position comes from
// the registry and not from the first one.
TEST_F(CKLVDialogPlacementTest, AnchoredControlsFollowTheSizeAndTheWindowReopensWhereItWas) {
  zbtest::StepDriver driver;
  RECT list1 = {}, list2 = {}, ok = {}, cancel = {};
  RECT placed = {};
  MINMAXINFO limits = {};
  RECT firstClient = {};
  driver.Look([&](HWND w) {
    ::GetClientRect(w, &firstClient);
    // Taken before Resize, as the expected rectangles are worked out from these.
    list1 = ClientRectOf(w, 1601);
    list2 = ClientRectOf(w, 1602);
    ok = ClientRectOf(w, 1);
    cancel = ClientRectOf(w, 2);
    Resize(w, 100, 60);
    ::SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
    ::SetWindowPos(w, NULL, 40, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // Read after both the resize and the move, so this is the rectangle the window has when OK
    // closes it.
    placed = WindowRectOf(w);
  });
  driver.Look([&](HWND w) {
    // The window grew by 100 by 60. Each list gets half the height, so the first ends 30 lower,
    // while the second starts 30 lower and ends 60 lower.
    EXPECT_TRUE(Same(RECT{list1.left, list1.top, list1.right + 100, list1.bottom + 30}, ClientRectOf(w, 1601)));
    EXPECT_TRUE(Same(RECT{list2.left, list2.top + 30, list2.right + 100, list2.bottom + 60}, ClientRectOf(w, 1602)));
    EXPECT_TRUE(Same(RECT{ok.left + 100, ok.top + 60, ok.right + 100, ok.bottom + 60}, ClientRectOf(w, 1)));
    EXPECT_TRUE(Same(RECT{cancel.left + 100, cancel.top + 60, cancel.right + 100, cancel.bottom + 60},
                     ClientRectOf(w, 2)));
  });
  driver.Click(1);
  CResizableDialog first;
  EXPECT_EQ(IDOK, first.DoModal());
  // The limits were asked for after the window had grown, yet they follow from the client size it
  // opened with: the smallest size stays that of the template.
  EXPECT_EQ(firstClient.right + 10, limits.ptMinTrackSize.x);
  EXPECT_EQ(firstClient.bottom + 30, limits.ptMinTrackSize.y);
  // The stored order is top, left, bottom, right, unlike the order in a RECT. With the window
  // moved to 40, 50 the first number is 50 and the second 40.
  EXPECT_EQ((std::vector<LONG>{placed.top, placed.left, placed.bottom, placed.right}), Kept(10240));

  // Opened again, even without anchors of its own, it takes the kept position.
  RECT reopened = {};
  driver.Look([&](HWND w) { reopened = WindowRectOf(w); });
  driver.Click(2);
  CResizableDialog again(NULL, false);
  EXPECT_EQ(IDCANCEL, again.DoModal());
  EXPECT_TRUE(Same(placed, reopened));
}

// The three windows share one registry root and one value name, so a position stored by an earlier
// one would also fail the checks after it.
TEST_F(CKLVDialogPlacementTest, NothingIsKeptWithoutAProfileOrForAMinimisedWindow) {
  zbtest::StepDriver driver;
  CKLVDialog::SetPlacementKeyNames("Zorbel 6.0", "");
  driver.Click(1);
  CResizableDialog withoutProfile;
  withoutProfile.DoModal();
  EXPECT_TRUE(Kept(10240).empty());

  CKLVDialog::SetPlacementKeyNames("Zorbel 6.0", "Outlook");
  // Minimised before OK is clicked, so the window is still an icon when it closes and its
  // rectangle is not a position worth reopening at.
  driver.Look([](HWND w) { ::ShowWindow(w, SW_MINIMIZE); });
  driver.Click(1);
  CResizableDialog minimised;
  minimised.DoModal();
  EXPECT_TRUE(Kept(10240).empty());

  // A window without anchors is not kept either.
  driver.Click(1);
  CResizableDialog plain(NULL, false);
  plain.DoModal();
  EXPECT_TRUE(Kept(10240).empty());
}

// Both windows are modeless, so the test can act on them directly without queued steps. The owner
// is shown first so that its minimising can be seen.
TEST_F(CKLVDialogPlacementTest, MinimisingMinimisesTheWindowItWasOpenedOver) {
  zbtest::AddFrameworkTestTemplates();
  CKLVDialog owner(10004, NULL);
  ASSERT_TRUE(owner.CreateModeless());
  owner.ShowWindow(SW_SHOW);
  CResizableDialog child(&owner);
  ASSERT_TRUE(child.CreateModeless());
  child.ShowWindow(SW_MINIMIZE);
  EXPECT_TRUE(::IsIconic(owner.m_hWnd));
  // The child goes first, since destroying an owner also destroys the windows it owns.
  child.DestroyWindow();
  owner.DestroyWindow();
}

}  // namespace
