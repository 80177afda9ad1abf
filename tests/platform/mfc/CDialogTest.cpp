// Window objects, dialogs, message maps, menus and AfxMessageBox of the class library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mfc/AfxMessageBox.h"
#include "platform/mfc/CDialog.h"
#include "platform/mfc/CMenu.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/WinErrors.h"
#include "support/TestResources.h"
#include "support/TestRoot.h"

namespace {

using platform::Desktop;

const char* kTemplates = R"(
DIALOG 10101
  CAPTION "Add"
  SIZE 0 0 217 61
  CONTROL 1065 STATIC "&Value:" 5 5 165 10
  CONTROL 1066 EDIT "" 5 15 205 12 WS_TABSTOP
  CONTROL 1067 BUTTON "&Match case" 5 30 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
  CONTROL 1 BUTTON "OK" 105 40 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
  CONTROL 2 BUTTON "Cancel" 160 40 50 14 WS_TABSTOP
END
)";

void AddTemplates() { zbtest::AddTestResources(kTemplates); }

// A hidden command window as the tray program makes it: template 129, user messages in its
// map, every WM_COMMAND taken by OnCommand.
class CTestCommandWindow : public CDialog {
 public:
  CTestCommandWindow() : CDialog(129) {}
  std::vector<std::string> log;

 protected:
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    ModifyStyleEx(0, WS_EX_APPWINDOW);
    ShowWindow(SW_HIDE);
    log.push_back("init");
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    log.push_back("command " + std::to_string(wParam));
    return TRUE;
  }
  afx_msg LRESULT OnCommandText(WPARAM, LPARAM) {
    CString text;
    GetWindowText(text);
    SetWindowText("Kelvanta Zorbel");
    log.push_back(std::string("text ") + LPCTSTR(text));
    return 4;
  }
  afx_msg LRESULT OnTrayNotify(WPARAM, LPARAM lParam) {
    if (lParam != WM_RBUTTONUP) return 0;
    CMenu menu;
    if (!menu.LoadMenu(181)) return 0;
    POINT pt;
    ::GetCursorPos(&pt);
    SetForegroundWindow();
    menu.GetSubMenu(0)->TrackPopupMenu(TPM_RIGHTBUTTON, pt.x, pt.y, this);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestCommandWindow, CDialog)
  ON_MESSAGE(WM_USER, OnCommandText)
  ON_MESSAGE(WM_USER + 1, OnTrayNotify)
END_MESSAGE_MAP()

class MenuChoice : public platform::DesktopDriver {
 public:
  UINT OnTrackPopupMenu(const platform::DesktopMenu&) override { return 3; }
};

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

TEST(CDialogTest, ModelessCommandWindowRoutesItsMessages) {
  zbtest::ScopedTestRoot root;
  CTestCommandWindow wnd;
  ASSERT_TRUE(wnd.Create(129));
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  EXPECT_FALSE(wnd.IsWindowVisible());
  EXPECT_TRUE(wnd.GetExStyle() & WS_EX_APPWINDOW);
  EXPECT_EQ(FindWindowA(nullptr, "Kelvanta Zorbel"), wnd.m_hWnd);

  ::SetWindowTextA(wnd.m_hWnd, "%%%Context$$$2");
  EXPECT_EQ(::SendMessageA(wnd.m_hWnd, WM_USER, 0, 0), 4);
  CString title;
  wnd.GetWindowText(title);
  EXPECT_STREQ(LPCTSTR(title), "Kelvanta Zorbel");

  MenuChoice driver;
  Desktop::SetDriver(&driver);
  ::PostMessageA(wnd.m_hWnd, WM_USER + 1, 100, WM_LBUTTONUP);  // nothing
  ::PostMessageA(wnd.m_hWnd, WM_USER + 1, 100, WM_RBUTTONUP);
  Pump();
  Desktop::SetDriver(nullptr);
  EXPECT_EQ(Desktop::Foreground(), wnd.m_hWnd);

  // Enter and the close box reach OnCommand as 1 and 2.
  Desktop::CloseBox(wnd.m_hWnd);
  Pump();
  MSG key{wnd.m_hWnd, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageA(wnd.m_hWnd, &key));
  EXPECT_EQ(wnd.log, (std::vector<std::string>{"init", "text %%%Context$$$2", "command 3", "command 2", "command 1"}));
  EXPECT_TRUE(IsWindow(wnd.m_hWnd));  // OnCommand took the close: the window stays

  HWND h = wnd.m_hWnd;
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
}

// A modal dialog whose map chains to CDialog's (IDCANCEL) and adds its own entries.
class CAddDialog : public CDialog {
 public:
  CAddDialog() : CDialog(10101) {}
  CString value;
  int changes = 0;
  int clicks = 0;

 protected:
  void OnOK() override {
    GetDlgItemText(1066, value);
    CDialog::OnOK();
  }
  afx_msg void OnValueChange() { ++changes; }
  afx_msg void OnMatchCase() { clicks += IsDlgButtonChecked(1067) ? 10 : 1; }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAddDialog, CDialog)
  ON_EN_CHANGE(1066, OnValueChange)
  ON_BN_CLICKED(1067, OnMatchCase)
END_MESSAGE_MAP()

class TypingDriver : public platform::DesktopDriver {
 public:
  explicit TypingDriver(bool confirm) : confirm_(confirm) {}
  void OnWindowShown(const platform::DesktopWindow& w) override {
    Desktop::SetText(w.hwnd, 1066, "example.com");
    Desktop::Check(w.hwnd, 1067, true);
    if (confirm_)
      Desktop::PressEnter(w.hwnd);
    else
      Desktop::PressEscape(w.hwnd);
  }

 private:
  bool confirm_;
};

TEST(CDialogTest, ModalDialogWithMapChainAndDriver) {
  zbtest::ScopedTestRoot root;
  AddTemplates();
  for (bool confirm : {true, false}) {
    CAddDialog dlg;
    TypingDriver driver(confirm);
    Desktop::SetDriver(&driver);
    EXPECT_EQ(dlg.DoModal(), confirm ? IDOK : IDCANCEL);
    Desktop::SetDriver(nullptr);
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    EXPECT_EQ(dlg.changes, 1);
    EXPECT_EQ(dlg.clicks, 10);
    EXPECT_STREQ(LPCTSTR(dlg.value), confirm ? "example.com" : "");
  }
  CDialog missing(19999);
  EXPECT_EQ(missing.DoModal(), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// A window running its own modal loop: idle time arrives as WM_KICKIDLE.
class CIdleWindow : public CWnd {
 public:
  int kicks = 0;

 protected:
  afx_msg LRESULT OnKickIdle(WPARAM, LPARAM) {
    if (++kicks == 3) EndModalLoop(5);
    else PostMessage(WM_NULL);
    return 0;
  }
  void PostNcDestroy() override { destroyed = true; }

 public:
  bool destroyed = false;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CIdleWindow, CWnd)
  ON_MESSAGE(WM_KICKIDLE, OnKickIdle)
END_MESSAGE_MAP()

TEST(CDialogTest, RunModalLoopIdlesAndEnds) {
  zbtest::ScopedTestRoot root;
  AddTemplates();
  CIdleWindow wnd;
  ASSERT_TRUE(wnd.CreateEx(0, "STATIC", "idle", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
  EXPECT_EQ(wnd.RunModalLoop(), 5);
  EXPECT_EQ(wnd.kicks, 3);
  HWND h = wnd.m_hWnd;
  {
    // A window object destroys its window when it goes first.
    CWnd scoped;
    ASSERT_TRUE(scoped.CreateEx(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr));
    h = scoped.m_hWnd;
  }
  EXPECT_FALSE(IsWindow(h));
  wnd.DestroyWindow();
  EXPECT_TRUE(wnd.destroyed);
}

TEST(CDialogTest, AfxMessageBoxUsesTheApplicationTitle) {
  zbtest::ScopedTestRoot root;
  Desktop::SetApplicationTitle("KLVSZB");
  testing::internal::CaptureStderr();
  EXPECT_EQ(AfxMessageBox("Could not read the settings.", MB_OKCANCEL | MB_ICONERROR), IDOK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "KLVSZB\nCould not read the settings.\n");
  auto boxes = Desktop::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "KLVSZB");
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].type, UINT(MB_OKCANCEL | MB_ICONERROR));
  Desktop::SetApplicationTitle("");
}

}  // namespace
