// The recording device context (what an owner-drawn list box drew), image lists of bitmaps by
// id, cursors by id, and the progress bar and animation wrappers.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/mfc/CAnimateCtrl.h"
#include "platform/mfc/CClientDC.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CImageList.h"
#include "platform/mfc/CListBox.h"
#include "platform/mfc/CPaintDC.h"
#include "platform/mfc/CProgressCtrl.h"
#include "platform/mfc/CWaitCursor.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win/ControlPaint.h"
#include "platform/win/WinErrors.h"
#include "support/TestResources.h"
#include "support/TestRoot.h"

namespace {

// Drives drawing, image lists, cursors and two control wrappers against these resources, which the
// tests load by number. A test first makes its root and, where it needs ids, adds this text, since
// the dialog and the bitmaps can only be found afterwards. Drawing is checked through the log kept
// for a window: the painting dialog answers the list box's draw messages, and the test reads back
// the recorded operations with their font, colours and rectangles. The dialog also supplies the
// progress and animation controls for the last test.
const char* kResources = R"(
DIALOG 10401
  CAPTION "Painting"
  SIZE 0 0 200 100
  CONTROL 1200 LISTBOX "" 5 5 100 30 LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | WS_TABSTOP
  CONTROL 1201 msctls_progress32 "" 5 60 100 10
  CONTROL 1202 SysAnimate32 "" 110 5 80 30
END
BITMAP 10410 48 16
BITMAP 10411 16 16
AVI 10412
CURSOR 10413 12 5
)";

// Draws each item of the list box as the hot-spot list does: the text in blue and underlined
// when selected, black otherwise, on a white background.
class CPaintingDialog : public CDialog {
 public:
  CPaintingDialog() : CDialog(10401) {}
  CListBox m_List;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    // Comes after the base call; from here on the list box can be filled and read through m_List.
    m_List.Attach(::GetDlgItem(m_hWnd, 1200));
    m_List.AddString("Inbox");
    m_List.AddString("Sent Items");
    m_List.AddString("Deleted Items");
    // Selects "Sent Items", the one item that is later drawn underlined and in blue.
    m_List.SetCurSel(1);
    // Fixes the item height, so item n starts at 18 times n and the expected rectangles can be
    // worked out.
    m_List.SendMessage(LB_SETITEMHEIGHT, 0, MAKELPARAM(18, 0));
    return TRUE;
  }
  // An owner-drawn list box sends WM_DRAWITEM to its parent, so the drawing is done here; every
  // other message takes the base class's way.
  BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    if (message != WM_DRAWITEM) return CDialog::OnWndMsg(message, wParam, lParam, pResult);
    auto* dis = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
    CDC* dc = CDC::FromHandle(dis->hDC);
    CString text;
    m_List.GetText(int(dis->itemID), text);
    LOGFONT lf;
    // Starting from the font already selected changes only the underline; face and size stay as
    // the dialog set them, which the test checks by the face name.
    dc->GetCurrentFont()->GetLogFont(&lf);
    lf.lfUnderline = (dis->itemState & ODS_SELECTED) ? 1 : 0;
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont* old = dc->SelectObject(&font);
    // One fill and one text per item make two log entries: item n has its fill at 2n and its text
    // at 2n + 1.
    dc->FillSolidRect(&dis->rcItem, RGB(255, 255, 255));
    dc->SetTextColor((dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(0, 0, 0));
    // DrawText takes a rectangle it may change, so it gets a copy of the item's own.
    RECT r = dis->rcItem;
    dc->DrawText(text, &r, 0);
    // The old font goes back before the local one is destroyed at the end of this function; a font
    // must not be deleted while a device context still has it selected.
    dc->SelectObject(old);
    *pResult = TRUE;
    return TRUE;
  }
};

TEST(GdiControlsTest, AnOwnerDrawnListBoxDrawsEachVisibleItemThroughItsParent) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kResources);
  CPaintingDialog dialog;
  ASSERT_TRUE(dialog.Create(10401));
  HWND list = ::GetDlgItem(dialog.m_hWnd, 1200);
  // RDW_UPDATENOW paints before the call returns, so the log can be read on the next line.
  ASSERT_TRUE(::RedrawWindow(list, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW));
  auto log = platform::DrawLog(list);
  // The box is 30 dialog units (48 pixels) high: the first three items of 18 pixels show.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_EQ(log[0].op, "FillRect");
  EXPECT_EQ(log[0].brushColor, RGB(255, 255, 255));
  EXPECT_EQ(log[1].op, "DrawText");
  EXPECT_EQ(log[1].text, "Inbox");
  EXPECT_FALSE(log[1].underline);
  EXPECT_EQ(log[1].textColor, RGB(0, 0, 0));
  EXPECT_EQ(log[3].text, "Sent Items");
  EXPECT_TRUE(log[3].underline);
  EXPECT_EQ(log[3].textColor, RGB(0, 0, 255));
  // The second item spans 1 x 18 to 2 x 18 pixels.
  EXPECT_EQ(log[3].rect.top, 18);
  EXPECT_EQ(log[3].rect.bottom, 36);
  EXPECT_EQ(log[3].fontFace, "MS Sans Serif");
  EXPECT_EQ(log[5].text, "Deleted Items");
  EXPECT_EQ(log[5].rect.top, 36);

  // The point below the last item is outside; one inside names its item.
  EXPECT_EQ(::SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, 20)), MAKELRESULT(1, 0));
  // Three items end at 3 x 18 = 54, so 70 lies below them: the low word still names the nearest
  // item, 2, and the high word 1 marks the point as outside.
  EXPECT_EQ(::SendMessageA(list, LB_ITEMFROMPOINT, 0, MAKELPARAM(3, 70)), MAKELRESULT(2, 1));
  dialog.DestroyWindow();
}

TEST(GdiControlsTest, TextIsMeasuredByTheFixedRuleAndOnlyDrawnTextIsLogged) {
  zbtest::ScopedTestRoot root;
  CWnd frame;
  ASSERT_TRUE(frame.CreateEx(0, "STATIC", "Frame", WS_POPUP, 0, 0, 200, 100, NULL, NULL));
  CClientDC dc(&frame);
  EXPECT_EQ(dc.GetTextExtent("Sender"), CSize(36, 13));  // 6 x 13 per character of the default font
  LOGFONT lf;
  dc.GetCurrentFont()->GetLogFont(&lf);
  lf.lfHeight = -22;
  lf.lfWeight = FW_BOLD;
  CFont big;
  ASSERT_TRUE(big.CreateFontIndirect(&lf));
  dc.SelectObject(&big);
  // Six characters at 13 x 24 each in the larger bold font: 6 x 13 = 78.
  EXPECT_EQ(dc.GetTextExtent("Sender"), CSize(78, 24));
  RECT calc{10, 10, 10, 10};
  // DT_CALCRECT only resizes the rectangle: 10 + 3 x 13 = 49 and 10 + 24 = 34.
  dc.DrawText("abc", &calc, DT_CALCRECT);
  EXPECT_EQ(calc.right, 49);
  EXPECT_EQ(calc.bottom, 34);
  // Seven characters of 13 pixels are 91 wide. "three" no longer fits and wraps, which makes two
  // lines of 24.
  RECT wrapped{10, 10, 10 + 13 * 7, 10};  // room for "one two" in the bold font
  dc.DrawText("one two three", &wrapped, DT_CALCRECT | DT_WORDBREAK);
  EXPECT_EQ(wrapped.right, 10 + 13 * 7);
  EXPECT_EQ(wrapped.bottom, 10 + 2 * 24);
  // Nothing so far counts as drawing, neither measuring nor DT_CALCRECT; the TextOut below makes
  // the first entry.
  EXPECT_TRUE(platform::DrawLog(frame.m_hWnd).empty());
  dc.TextOut(5, 6, "Zorbel");
  auto log = platform::DrawLog(frame.m_hWnd);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].fontHeight, -22);
  EXPECT_EQ(log[0].fontWeight, FW_BOLD);
  EXPECT_EQ(log[0].rect.right, 5 + 78);
  frame.DestroyWindow();
}

TEST(GdiControlsTest, ImageListsTakeTheImagesOfBitmapsById) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kResources);
  CImageList images;
  ASSERT_TRUE(images.Create(16, 16, ILC_COLOR | ILC_MASK, 0, 1));
  CBitmap strip, single, missing;
  ASSERT_TRUE(strip.LoadBitmap(10410));
  ASSERT_TRUE(single.LoadBitmap(10411));
  EXPECT_FALSE(missing.LoadBitmap(10499));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  // Add returns the index of the first new image. The 48-pixel strip holds three images 16 wide,
  // at 0 to 2, so the single one lands at 3.
  EXPECT_EQ(images.Add(&strip, RGB(0, 0, 0)), 0);
  EXPECT_EQ(images.Add(&single, RGB(0, 0, 0)), 3);
  // The failed load left no bitmap in this object, so nothing is added and the count stays at 4.
  EXPECT_EQ(images.Add(&missing, RGB(0, 0, 0)), -1);
  EXPECT_EQ(images.GetImageCount(), 4);
  // Each pair is a bitmap's id and the image's place within that bitmap.
  EXPECT_EQ(platform::ImageListImages(images),
            (std::vector<std::pair<int, int>>{{10410, 0}, {10410, 1}, {10410, 2}, {10411, 0}}));
  BITMAP bm{};
  ASSERT_EQ(strip.GetBitmap(&bm), int(sizeof(bm)));
  EXPECT_EQ(bm.bmWidth, 48);
  EXPECT_TRUE(strip.DeleteObject());

  CImageList bad;
  EXPECT_FALSE(bad.Create(0, 16, ILC_COLOR, 0, 1));
  // Kept in a variable because the list object gives its handle up when it is deleted; the old
  // handle must then count no images.
  HIMAGELIST handle = images.GetSafeHandle();
  images.DeleteImageList();
  EXPECT_EQ(ImageList_GetImageCount(handle), 0);
}

TEST(GdiControlsTest, CursorsProgressAndAnimationByTheirIds) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kResources);
  HCURSOR busy = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCE(10413));
  ASSERT_NE(busy, nullptr);
  // Loading the same id twice gives the same handle, so cursors can be compared by handle.
  EXPECT_EQ(::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCE(10413)), busy);
  HCURSOR arrow = ::LoadCursorA(NULL, IDC_ARROW);
  ::SetCursor(arrow);
  // SetCursor returns the cursor it replaces, which is why the arrow was set first.
  EXPECT_EQ(::SetCursor(busy), arrow);
  EXPECT_EQ(platform::ResourceIdOf(::GetCursor()), 10413);
  {
    // Shows the wait cursor for as long as the object lives; the end of the block brings the
    // earlier one back.
    CWaitCursor wait;
    EXPECT_EQ(::GetCursor(), ::LoadCursorA(NULL, IDC_WAIT));
  }
  EXPECT_EQ(::GetCursor(), busy);

  CPaintingDialog dialog;
  ASSERT_TRUE(dialog.Create(10401));
  CProgressCtrl progress;
  ASSERT_TRUE(progress.Attach(::GetDlgItem(dialog.m_hWnd, 1201)));
  progress.SetRange32(0, 10);
  progress.SetStep(4);
  progress.StepIt();
  // StepIt returns the position before the step: the first call went from 0 to 4, this one goes
  // from 4 to 8.
  EXPECT_EQ(progress.StepIt(), 4);
  EXPECT_EQ(progress.GetPos(), 8);
  int low = -1, high = -1;
  progress.GetRange(low, high);
  EXPECT_EQ(high, 10);
  // Also returns the old position, 8; the new one is held to the upper end, 10.
  EXPECT_EQ(progress.SetPos(99), 8);
  EXPECT_EQ(progress.GetPos(), 10);
  progress.Detach();

  CAnimateCtrl animation;
  ASSERT_TRUE(animation.Attach(::GetDlgItem(dialog.m_hWnd, 1202)));
  // An id without an animation is refused; the next call opens the one that was added.
  EXPECT_FALSE(animation.Open(10499));
  EXPECT_TRUE(animation.Open(10412));
  EXPECT_EQ(animation.SendMessage(ACM_ZB_GETOPENED), 10412);
  // From the first frame to the last, which 0xFFFF stands for, repeated without end.
  EXPECT_TRUE(animation.Play(0, 0xFFFF, UINT(-1)));
  animation.Detach();
  dialog.DestroyWindow();
}

}  // namespace
