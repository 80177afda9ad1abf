// The common controls of the headless desktop: state set by the program notifies nobody, the
// user's actions (through the driver's DesktopControls) change the state and then notify, as on
// Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/DesktopControls.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinMessages.h"
#include "support/TestRoot.h"

namespace {

std::vector<std::string> g_events;

std::string CodeName(UINT code) {
  struct {
    UINT code;
    const char* name;
  } names[] = {{TCN_SELCHANGING, "TCN_SELCHANGING"}, {TCN_SELCHANGE, "TCN_SELCHANGE"},
               {UDN_DELTAPOS, "UDN_DELTAPOS"},       {LVN_ITEMCHANGED, "LVN_ITEMCHANGED"},
               {LVN_INSERTITEM, "LVN_INSERTITEM"},   {LVN_DELETEITEM, "LVN_DELETEITEM"},
               {LVN_ITEMACTIVATE, "LVN_ITEMACTIVATE"}, {TVN_SELCHANGING, "TVN_SELCHANGING"},
               {TVN_SELCHANGED, "TVN_SELCHANGED"},   {TVN_ITEMEXPANDING, "TVN_ITEMEXPANDING"},
               {TVN_ITEMEXPANDED, "TVN_ITEMEXPANDED"}, {TVN_DELETEITEM, "TVN_DELETEITEM"},
               {DTN_DATETIMECHANGE, "DTN_DATETIMECHANGE"}};
  for (auto& n : names)
    if (n.code == code) return n.name;
  return std::to_string(code);
}

LRESULT g_notifyAnswer = 0;

LRESULT CALLBACK ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_NOTIFY: {
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      std::string e = CodeName(hdr->code);
      if (hdr->code == LVN_ITEMCHANGED || hdr->code == LVN_DELETEITEM)
        e += " " + std::to_string(reinterpret_cast<NMLISTVIEW*>(lParam)->iItem);
      if (hdr->code == UDN_DELTAPOS) e += " " + std::to_string(reinterpret_cast<NMUPDOWN*>(lParam)->iDelta);
      if (hdr->code == TVN_ITEMEXPANDING || hdr->code == TVN_ITEMEXPANDED)
        e += " " + std::to_string(reinterpret_cast<NMTREEVIEWA*>(lParam)->itemNew.lParam);
      g_events.push_back(e);
      return hdr->code == TCN_SELCHANGING || hdr->code == TVN_ITEMEXPANDING || hdr->code == TVN_SELCHANGING
                 ? g_notifyAnswer
                 : 0;
    }
    case WM_COMMAND: g_events.push_back("WM_COMMAND " + std::to_string(HIWORD(wParam))); return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      g_events.push_back(std::string(msg == WM_VSCROLL ? "WM_VSCROLL " : "WM_HSCROLL ") +
                         std::to_string(LOWORD(wParam)) + " " + std::to_string(short(HIWORD(wParam))));
      return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

class CommonControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCommonControls();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = "ZbControlsParent";
      RegisterClassA(&wc);
      registered = true;
    }
    parent = CreateWindowExA(0, "ZbControlsParent", "", WS_POPUP, 0, 0, 400, 300, NULL, NULL, NULL, NULL);
    ASSERT_NE(parent, nullptr);
    g_events.clear();
    g_notifyAnswer = 0;
  }
  void TearDown() override { DestroyWindow(parent); }

  HWND Make(const char* cls, int id, DWORD style = 0) {
    return CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, parent,
                           reinterpret_cast<HMENU>(intptr_t(id)), NULL, NULL);
  }
  // Takes the posted user actions.
  void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  }
  std::vector<std::string> Events() {
    Pump();
    std::vector<std::string> e = g_events;
    g_events.clear();
    return e;
  }

  zbtest::ScopedTestRoot root;
  HWND parent = nullptr;
};

TEST_F(CommonControlsTest, TabSelectionByTheProgramIsSilentAndTheUsersPickCanBeRefused) {
  HWND tab = Make(WC_TABCONTROLA, 1);
  for (const char* text : {"General", "Advanced"}) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(text);
    SendMessageA(tab, TCM_INSERTITEMA, SendMessageA(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0) << "the first tab is chosen when it is added";
  EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 2, 0), -1) << "no such tab";
  EXPECT_EQ(SendMessageA(tab, TCM_SETCURSEL, 1, 0), 0);
  EXPECT_TRUE(Events().empty());

  EXPECT_TRUE(platform::DesktopControls::SelectTab(parent, 1, 0));
  EXPECT_EQ(Events(), (std::vector<std::string>{"TCN_SELCHANGING", "TCN_SELCHANGE"}));
  g_notifyAnswer = TRUE;
  platform::DesktopControls::SelectTab(parent, 1, 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"TCN_SELCHANGING"}));
  EXPECT_EQ(SendMessageA(tab, TCM_GETCURSEL, 0, 0), 0);
}

TEST_F(CommonControlsTest, UpDownShowsItsPositionInTheBuddyAndFlagsAnUnreadableBuddy) {
  HWND buddy = Make("EDIT", 2);
  HWND spin = Make(UPDOWN_CLASSA, 3, UDS_AUTOBUDDY | UDS_SETBUDDYINT);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(spin, UDM_GETBUDDY, 0, 0)), buddy);
  SendMessageA(spin, UDM_SETRANGE, 0, MAKELPARAM(10, 1));
  SendMessageA(spin, UDM_SETPOS, 0, MAKELPARAM(7, 0));
  char text[16] = "";
  GetWindowTextA(buddy, text, sizeof text);
  EXPECT_STREQ(text, "7");
  EXPECT_EQ(Events(), (std::vector<std::string>{"WM_COMMAND 768"})) << "the buddy edit reports its new text";

  struct {
    const char* typed;
    LRESULT answer;
  } cases[] = {{"9", MAKELRESULT(9, 0)}, {"abc", MAKELRESULT(9, 1)}, {"11", MAKELRESULT(9, 1)}, {"", MAKELRESULT(9, 1)}};
  for (auto& c : cases) {
    SetWindowTextA(buddy, c.typed);
    EXPECT_EQ(SendMessageA(spin, UDM_GETPOS, 0, 0), c.answer) << c.typed;
  }
  SetWindowTextA(buddy, "9");
  Events();
  platform::DesktopControls::Spin(parent, 3, 5);
  EXPECT_EQ(Events(), (std::vector<std::string>{"UDN_DELTAPOS 5", "WM_COMMAND 768", "WM_VSCROLL 4 10", "WM_VSCROLL 8 10"}))
      << "clamped to the range";
}

TEST_F(CommonControlsTest, ListViewReportsEveryStateChangeAndKeepsItsItems) {
  HWND list = Make(WC_LISTVIEWA, 4, LVS_REPORT | LVS_SINGLESEL);
  SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
  for (int i = 0; i < 3; ++i) {
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = i;
    item.pszText = const_cast<char*>(i == 1 ? "b" : i == 0 ? "c" : "a");
    item.lParam = 100 + i;
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  Events();
  LVITEMA state{};
  state.state = state.stateMask = LVIS_SELECTED;
  SendMessageA(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&state));
  SendMessageA(list, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
  EXPECT_EQ(Events(), (std::vector<std::string>{"LVN_ITEMCHANGED 0", "LVN_ITEMCHANGED 0", "LVN_ITEMCHANGED 2"}))
      << "single selection: the first item is deselected before the third is selected";
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED), 2);

  platform::DesktopControls::CheckListItem(parent, 4, 1);
  EXPECT_EQ(Events(), (std::vector<std::string>{"LVN_ITEMCHANGED 1"}));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMSTATE, 1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));

  LVFINDINFOA find{};
  find.flags = LVFI_PARAM;
  find.lParam = 101;
  EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)), 1);
  SendMessageA(list, LVM_SORTITEMS, 0,
               reinterpret_cast<LPARAM>(+[](LPARAM a, LPARAM b, LPARAM) { return int(b - a); }));
  EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)), 1);
  find.lParam = 102;
  EXPECT_EQ(SendMessageA(list, LVM_FINDITEMA, WPARAM(-1), reinterpret_cast<LPARAM>(&find)), 0) << "sorted down";

  EXPECT_TRUE(SendMessageA(list, LVM_DELETEITEM, 0, 0));
  EXPECT_EQ(Events(), (std::vector<std::string>{"LVN_DELETEITEM 0"}));
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0), 2);
  LVITEMA text{};
  text.iSubItem = 3;
  text.pszText = const_cast<char*>("x");
  EXPECT_FALSE(SendMessageA(list, LVM_SETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&text))) << "no such column";
}

TEST_F(CommonControlsTest, TreeViewAsksBeforeTheFirstExpansionOnlyAndReportsSelectionAndDeletion) {
  HWND tree = Make(WC_TREEVIEWA, 5, TVS_HASBUTTONS);
  TVINSERTSTRUCTA ins{};
  ins.hParent = TVI_ROOT;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  ins.item.pszText = const_cast<char*>("Inbox");
  ins.item.cChildren = 1;
  auto inbox = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<char*>("Sent");
  auto sent = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  EXPECT_FALSE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(sent))) << "no children";

  EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(inbox)));
  SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(inbox));
  EXPECT_TRUE(SendMessageA(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(inbox)));
  EXPECT_EQ(Events(), (std::vector<std::string>{"TVN_ITEMEXPANDING 0"}));

  ins.hParent = inbox;
  ins.item.pszText = const_cast<char*>("Old");
  SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins));
  EXPECT_EQ(platform::DesktopControls::FindTreeItem(parent, 5, "INBOX\\old") != nullptr, true);
  platform::DesktopControls::SelectTreeItem(parent, 5, "Inbox\\Old");
  EXPECT_EQ(Events(), (std::vector<std::string>{"TVN_SELCHANGING", "TVN_SELCHANGED"}));
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(inbox));
  EXPECT_EQ(Events(), (std::vector<std::string>{"TVN_DELETEITEM", "TVN_DELETEITEM"}));
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0) << "the selected item went with its parent";
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 1);
}

TEST_F(CommonControlsTest, TreeViewSelectionExpandsTheCollapsedItemsAboveAsTheUserWould) {
  HWND tree = Make(WC_TREEVIEWA, 5, TVS_HASBUTTONS);
  // Mailbox (1) > Inbox (2) > Projects (3) > 2026 (4), all collapsed, and Sent (5) beside Inbox.
  auto add = [&](HTREEITEM parent, LPARAM param) {
    TVINSERTSTRUCTA ins{};
    ins.hParent = parent ? parent : TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_PARAM;
    ins.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  };
  HTREEITEM mailbox = add(nullptr, 1), inbox = add(mailbox, 2), projects = add(inbox, 3), year = add(projects, 4);
  HTREEITEM sent = add(mailbox, 5);
  auto expanded = [&](HTREEITEM h) {
    return (SendMessageA(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(h), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
  };

  ASSERT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(year)));
  EXPECT_EQ(Events(), (std::vector<std::string>{"TVN_SELCHANGING", "TVN_ITEMEXPANDING 1", "TVN_ITEMEXPANDED 1",
                                                "TVN_ITEMEXPANDING 2", "TVN_ITEMEXPANDED 2", "TVN_ITEMEXPANDING 3",
                                                "TVN_ITEMEXPANDED 3", "TVN_SELCHANGED"}));
  EXPECT_TRUE(expanded(mailbox) && expanded(inbox) && expanded(projects));
  EXPECT_FALSE(expanded(year)) << "the selected item itself stays as it was";

  // Selecting the selected item again shows it again; only the collapsed parent is expanded.
  SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(inbox));
  ASSERT_TRUE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(year)));
  EXPECT_EQ(Events(), (std::vector<std::string>{"TVN_ITEMEXPANDING 2", "TVN_ITEMEXPANDED 2"}));

  // A refused selection leaves the tree as it was.
  SendMessageA(tree, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(mailbox));
  g_notifyAnswer = 1;
  EXPECT_FALSE(SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(sent)));
  EXPECT_EQ(Events(), (std::vector<std::string>{"TVN_SELCHANGING"}));
  EXPECT_FALSE(expanded(mailbox));
  g_notifyAnswer = 0;

  // Ensuring an item is visible expands in the same way; it answers nonzero only when nothing was expanded.
  EXPECT_FALSE(SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(sent)));
  EXPECT_EQ(Events(), (std::vector<std::string>{"TVN_ITEMEXPANDING 1", "TVN_ITEMEXPANDED 1"}));
  EXPECT_TRUE(SendMessageA(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(sent)));
  EXPECT_EQ(Events(), std::vector<std::string>{});
}

TEST_F(CommonControlsTest, ListBoxAnswersLikeWindowsForSingleAndMultipleSelection) {
  HWND single = Make("LISTBOX", 6, LBS_SORT);
  HWND multi = Make("LISTBOX", 7, LBS_MULTIPLESEL);
  for (HWND l : {single, multi})
    for (const char* s : {"Gamma", "alpha", "Beta"}) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageA(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
  EXPECT_EQ(SendMessageA(single, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("be")), 1);
  EXPECT_EQ(SendMessageA(single, LB_FINDSTRING, 1, reinterpret_cast<LPARAM>("")), 2) << "starts after the given item";
  EXPECT_EQ(SendMessageA(single, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("x")), LB_ERR);

  EXPECT_TRUE(platform::DesktopControls::SelectListBoxItems(parent, 7, {0, 2}));
  EXPECT_EQ(Events(), (std::vector<std::string>{"WM_COMMAND 1"}));
  int selected[4] = {};
  EXPECT_EQ(SendMessageA(multi, LB_GETSELCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(multi, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(selected)), 2);
  EXPECT_EQ(selected[1], 2);
}

TEST_F(CommonControlsTest, TheUserTypesOnlyIntoEnabledWritableEditsAndNoFurtherThanTheirLimit) {
  HWND limited = Make("EDIT", 10);
  HWND readOnly = Make("EDIT", 11, ES_READONLY);
  HWND disabled = Make("EDIT", 12, WS_DISABLED);
  SendMessageA(limited, EM_LIMITTEXT, 4, 0);
  EXPECT_TRUE(platform::Desktop::SetText(parent, 10, "abcdef"));
  EXPECT_FALSE(platform::Desktop::SetText(parent, 11, "x"));
  EXPECT_FALSE(platform::Desktop::SetText(parent, 12, "x"));
  char text[16] = "";
  GetWindowTextA(limited, text, sizeof text);
  EXPECT_STREQ(text, "abcd");
  EXPECT_EQ(GetWindowTextLengthA(readOnly) + GetWindowTextLengthA(disabled), 0);
  EXPECT_EQ(Events(), (std::vector<std::string>{"WM_COMMAND 768"}));
}

TEST_F(CommonControlsTest, ScrollBarKeepsItsPositionInRangeAndTheUsersScrollOnlyAsks) {
  HWND bar = Make("SCROLLBAR", 8, SBS_HORZ);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = 20;
  si.nPage = 5;
  si.nPos = 30;
  EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 16) << "the last position shows the last page";
  EXPECT_EQ(SetScrollInfo(parent, SB_CTL, &si, TRUE), 0) << "not a scroll bar";
  platform::DesktopControls::Scroll(parent, 8, SB_LINELEFT);
  EXPECT_EQ(Events(), (std::vector<std::string>{"WM_HSCROLL 0 0", "WM_HSCROLL 8 0"}));
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 16);
}

TEST_F(CommonControlsTest, DateTimePickerStaysInsideItsRange) {
  HWND picker = Make(DATETIMEPICK_CLASSA, 9);
  SYSTEMTIME range[2] = {};
  range[0].wYear = 2020, range[0].wMonth = 1, range[0].wDay = 1;
  range[1].wYear = 2020, range[1].wMonth = 12, range[1].wDay = 31;
  SendMessageA(picker, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
  SYSTEMTIME now{};
  EXPECT_EQ(SendMessageA(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&now)), GDT_VALID);
  EXPECT_EQ(now.wYear, 2020) << "the current time was brought into the range";
  SYSTEMTIME outside = range[1];
  outside.wYear = 2021;
  EXPECT_FALSE(SendMessageA(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&outside)));
  SYSTEMTIME inside = range[0];
  inside.wMonth = 6;
  EXPECT_TRUE(platform::DesktopControls::SetDateTime(parent, 9, inside));
  EXPECT_EQ(Events(), (std::vector<std::string>{"DTN_DATETIMECHANGE"}));
}

}  // namespace
