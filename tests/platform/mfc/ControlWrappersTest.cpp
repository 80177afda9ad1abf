// The class library's control wrappers where they do more than pass one message on: range
// order, text buffers, check states, the scroll limit and time conversions.
#include <gtest/gtest.h>

#include "platform/mfc/CComboBox.h"
#include "platform/mfc/CDateTimeCtrl.h"
#include "platform/mfc/CListBox.h"
#include "platform/mfc/CListCtrl.h"
#include "platform/mfc/CScrollBar.h"
#include "platform/mfc/CSpinButtonCtrl.h"
#include "platform/mfc/CTreeCtrl.h"
#include "support/TestRoot.h"

namespace {

// Puts each wrapper class in front of a real child control and checks what it adds to the plain
// messages. SetUp makes a popup parent, Make creates a control of a given window class under it
// and attaches a wrapper, and the test then talks to the control through that wrapper alone. The
// wrappers only borrow their windows: the test detaches them at its end, and TearDown destroys the
// parent together with its children.
class ControlWrappersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 200, NULL, NULL, NULL, NULL);
  }
  void TearDown() override { DestroyWindow(parent); }

  // Attaches the wrapper to a new child control; the wrapper lets go in TearDownControl.
  template <class W>
  void Make(W& wrapper, const char* cls, DWORD style = 0) {
    // For a child window the menu argument carries the control id, so the counter gives every
    // control its own, from 101 on.
    HWND h = CreateWindowExA(0, cls, "", WS_CHILD | style, 0, 0, 100, 20, parent, reinterpret_cast<HMENU>(intptr_t(++next)),
                             NULL, NULL);
    // A failed assertion here leaves only Make, not the test that called it.
    ASSERT_TRUE(wrapper.Attach(h));
  }

  // As a fixture member it is built before SetUp and destroyed after TearDown, so the windows live
  // entirely inside it.
  zbtest::ScopedTestRoot root;
  HWND parent = nullptr;
  int next = 100;
};

TEST_F(ControlWrappersTest, WrappersSpeakTheirControls) {
  CSpinButtonCtrl spin;
  Make(spin, UPDOWN_CLASSA);
  spin.SetRange(2, 8);
  spin.SetPos(20);
  EXPECT_EQ(LOWORD(spin.GetPos()), 8) << "the range's upper end";

  CComboBox combo;
  Make(combo, "COMBOBOX", CBS_DROPDOWNLIST);
  combo.AddString("Days");
  combo.AddString("Hours");
  CString text;
  combo.GetLBText(1, text);
  EXPECT_EQ(text, "Hours");
  // -1 searches from the first item. The whole text must match, but case does not count.
  EXPECT_EQ(combo.FindStringExact(-1, "days"), 0);

  CListBox list;
  Make(list, "LISTBOX");
  list.AddString("only");
  // The return value is the text's length, 4 for "only"; an index without an item gives LB_ERR
  // instead.
  EXPECT_EQ(list.GetText(0, text), 4);
  EXPECT_EQ(text, "only");
  EXPECT_EQ(list.GetText(3, text), LB_ERR);

  CListCtrl view;
  Make(view, WC_LISTVIEWA, LVS_REPORT);
  view.SetExtendedStyle(LVS_EX_CHECKBOXES);
  view.InsertColumn(0, "Name");
  view.InsertColumn(1, "Size");
  EXPECT_EQ(view.InsertItem(0, "row"), 0);
  EXPECT_TRUE(view.SetItemText(0, 1, "12 KB"));
  EXPECT_EQ(view.GetItemText(0, 1), "12 KB");
  EXPECT_FALSE(view.GetCheck(0));
  view.SetCheck(0);
  EXPECT_TRUE(view.GetCheck(0));
  // A row that does not exist reads as 0, the same as a row without data.
  EXPECT_EQ(view.GetItemData(5), 0u);

  CTreeCtrl tree;
  Make(tree, WC_TREEVIEWA);
  HTREEITEM top = tree.InsertItem("Mailbox");
  HTREEITEM child = tree.InsertItem("Inbox", top);
  tree.SetItemData(child, 77);
  EXPECT_EQ(tree.GetChildItem(top), child);
  EXPECT_EQ(tree.GetParentItem(child), top);
  EXPECT_EQ(tree.GetItemText(child), "Inbox");
  EXPECT_EQ(tree.GetItemData(child), 77u);
  EXPECT_TRUE(tree.ItemHasChildren(top));

  CScrollBar bar;
  Make(bar, "SCROLLBAR");
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  si.nMax = 100;
  si.nPage = 10;
  bar.SetScrollInfo(&si);
  // The last reachable position leaves a full page in view: 100 - 10 + 1 = 91.
  EXPECT_EQ(bar.GetScrollLimit(), 91);

  CDateTimeCtrl picker;
  Make(picker, DATETIMEPICK_CLASSA);
  CTime first(2022, 1, 1, 0, 0, 0), last(2022, 12, 31, 0, 0, 0);
  picker.SetRange(&first, &last);
  // A time outside the range is refused, not moved to the nearest end.
  EXPECT_FALSE(picker.SetTime(CTime(2023, 6, 1, 0, 0, 0)));
  EXPECT_TRUE(picker.SetTime(CTime(2022, 6, 1, 12, 0, 0)));
  CTime got;
  EXPECT_EQ(picker.GetTime(got), DWORD(GDT_VALID));
  EXPECT_EQ(got, CTime(2022, 6, 1, 12, 0, 0));

  // Must come before the wrappers go out of scope, since the parent still owns the windows and
  // destroys them in TearDown.
  for (CWnd* w : std::initializer_list<CWnd*>{&spin, &combo, &list, &view, &tree, &bar, &picker}) w->Detach();
}

}  // namespace
