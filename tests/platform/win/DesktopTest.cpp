// The desktop in one process: message boxes with and without a driver, popup menus, the
// notification area, and the resources.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/win/Clock.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/WinDesktop.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinThreads.h"
#include "support/TestRoot.h"

namespace {

using platform::Desktop;

TEST(DesktopTest, BoxWithoutDriverPrintsAndTakesItsDefault) {
  zbtest::ScopedTestRoot root;
  struct Case {
    UINT type;
    int answer;
  } cases[] = {{MB_OK, IDOK},
               {MB_YESNO | MB_ICONWARNING, IDYES},
               {MB_YESNO | MB_DEFBUTTON2, IDNO},
               {MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, IDIGNORE},
               {MB_RETRYCANCEL | MB_DEFBUTTON4, IDRETRY}};  // past the last button: the first
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Could not open the folder.", "Zorbel", c.type), c.answer);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Zorbel\nCould not open the folder.\n");
  }
  auto boxes = Desktop::Boxes();
  ASSERT_EQ(boxes.size(), std::size(cases));
  EXPECT_EQ(boxes[2].type, UINT(MB_YESNO | MB_DEFBUTTON2));
  EXPECT_EQ(boxes[2].answer, IDNO);
  EXPECT_EQ(boxes[2].caption, "Zorbel");
  EXPECT_EQ(boxes[2].processId, GetCurrentProcessId());
  EXPECT_EQ(MessageBoxA(nullptr, "x", "y", 0x0F), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

// Answers every box with a fixed button; records what it saw.
class BoxDriver : public platform::DesktopDriver {
 public:
  explicit BoxDriver(int answer) : answer_(answer) {}
  void OnWindowShown(const platform::DesktopWindow& w) override {
    seen.push_back(w);
    if (w.messageBox && answer_) Desktop::Click(w.hwnd, answer_);
  }
  std::vector<platform::DesktopWindow> seen;

 private:
  int answer_;
};

LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_USER + 1) return LRESULT(GetCurrentThreadId());
  return DefWindowProcA(h, m, w, l);
}

void RegisterPlain(const char* name) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = name;
  RegisterClassA(&wc);
}

TEST(DesktopTest, InProcessDriverAnswersBoxesWithOwner) {
  zbtest::ScopedTestRoot root;
  RegisterPlain("BoxOwner");
  HWND owner = CreateWindowExA(0, "BoxOwner", "Owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  BoxDriver driver(IDNO);
  Desktop::SetDriver(&driver);
  testing::internal::CaptureStderr();
  EXPECT_EQ(MessageBoxA(owner, "Remove the rule?\nIt processes 3 folders.", "Zorbel", MB_YESNO | MB_ICONWARNING), IDNO);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  Desktop::SetDriver(nullptr);
  ASSERT_EQ(driver.seen.size(), 1u);
  const auto& box = driver.seen[0];
  EXPECT_TRUE(box.messageBox);
  EXPECT_EQ(box.className, "#32770");
  EXPECT_EQ(box.owner, owner);
  EXPECT_EQ(box.boxText, "Remove the rule?\nIt processes 3 folders.");
  ASSERT_EQ(box.controls.size(), 4u);  // the text, two buttons and the warning sign
  EXPECT_EQ(box.controls[1].id, IDYES);
  EXPECT_EQ(box.controls[2].text, "&No");
  EXPECT_EQ(box.controls[3].style & SS_TYPEMASK, DWORD(SS_ICON));
  EXPECT_TRUE(IsWindowEnabled(owner));  // enabled again after the box
  auto boxes = Desktop::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].owner, owner);
  EXPECT_EQ(boxes[0].text, "Remove the rule?\nIt processes 3 folders.");
  DestroyWindow(owner);
}

// A box up on a worker thread keeps serving messages sent to that thread's windows.
class LateDriver : public platform::DesktopDriver {
 public:
  void OnWindowShown(const platform::DesktopWindow& w) override { box = w.hwnd; }
  std::atomic<HWND> box{nullptr};
};

TEST(DesktopTest, SendMessageIsServedWhileABoxIsUp) {
  zbtest::ScopedTestRoot root;
  RegisterPlain("WorkerWindow");
  LateDriver driver;
  Desktop::SetDriver(&driver);
  std::atomic<HWND> window{nullptr};
  std::atomic<DWORD> workerId{0};
  std::atomic<int> answer{0};
  std::thread worker([&] {
    workerId = GetCurrentThreadId();
    window = CreateWindowExA(0, "WorkerWindow", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    answer = MessageBoxA(nullptr, "Retry the move?", "Zorbel", MB_RETRYCANCEL);
    DestroyWindow(window);
  });
  for (int i = 0; i < 2000 && !driver.box; ++i) platform::Clock::SleepMillis(5);
  ASSERT_TRUE(driver.box.load());
  EXPECT_EQ(SendMessageA(window, WM_USER + 1, 0, 0), LRESULT(workerId.load()));
  Desktop::Click(driver.box, IDCANCEL);
  worker.join();
  Desktop::SetDriver(nullptr);
  EXPECT_EQ(answer.load(), IDCANCEL);
}

class MenuDriver : public platform::DesktopDriver {
 public:
  explicit MenuDriver(UINT choice) : choice_(choice) {}
  UINT OnTrackPopupMenu(const platform::DesktopMenu& m) override {
    menu = m;
    return choice_;
  }
  platform::DesktopMenu menu;

 private:
  UINT choice_;
};

TEST(DesktopTest, TrayMenuChoiceArrivesAsCommand) {
  zbtest::ScopedTestRoot root;
  RegisterPlain("MenuOwner");
  HWND owner = CreateWindowExA(0, "MenuOwner", "Kelvanta Zorbel", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                               nullptr);
  Desktop::SetCursorPos({1000, 740});
  POINT pt;
  ASSERT_TRUE(GetCursorPos(&pt));
  EXPECT_TRUE(SetForegroundWindow(owner));
  EXPECT_EQ(GetForegroundWindow(), owner);

  struct Case {
    int menuId;
    UINT choice;
    BOOL tracked;
  } cases[] = {{181, 5, TRUE}, {182, 6, TRUE}, {181, 6, FALSE}, {182, 0, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.menuId * 100 + int(c.choice));
    MenuDriver driver(c.choice);
    Desktop::SetDriver(&driver);
    HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(c.menuId));
    ASSERT_TRUE(menu);
    EXPECT_EQ(TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, pt.x, pt.y, 0, owner, nullptr), c.tracked);
    EXPECT_TRUE(DestroyMenu(menu));
    Desktop::SetDriver(nullptr);
    EXPECT_EQ(driver.menu.point.x, 1000);
    EXPECT_EQ(driver.menu.owner, owner);
    ASSERT_EQ(driver.menu.items.size(), 7u);
    EXPECT_EQ(driver.menu.items[3].text, "&Spam Rules...");
    EXPECT_EQ(driver.menu.items[3].id, 11u);
    EXPECT_TRUE(driver.menu.items[5].separator);
    MSG msg;
    if (c.tracked) {
      ASSERT_TRUE(PeekMessageA(&msg, owner, 0, 0, PM_REMOVE));
      EXPECT_EQ(msg.message, UINT(WM_COMMAND));
      EXPECT_EQ(msg.wParam, WPARAM(c.choice));
    }
    EXPECT_FALSE(PeekMessageA(&msg, owner, 0, 0, PM_REMOVE));
  }
  // Without a driver nothing is chosen.
  HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(181));
  EXPECT_FALSE(TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, 0, 0, 0, owner, nullptr));
  DestroyMenu(menu);
  EXPECT_FALSE(IsMenu(menu));
  DestroyWindow(owner);
}

TEST(DesktopTest, NotifyIconAddModifyDelete) {
  zbtest::ScopedTestRoot root;
  HWND owner = reinterpret_cast<HWND>(intptr_t(0x12345));
  NOTIFYICONDATAA nid;
  std::memset(&nid, 0, 488);
  nid.cbSize = 488;
  nid.hWnd = owner;
  nid.uID = 100;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = WM_USER + 1;
  nid.hIcon = LoadIconA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(179));
  ASSERT_TRUE(nid.hIcon);
  std::strcpy(nid.szTip, "Kelvanta Zorbel");
  EXPECT_TRUE(Shell_NotifyIconA(NIM_ADD, &nid));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_ADD, &nid));
  auto icons = Desktop::NotifyIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].iconResource, 179);
  EXPECT_EQ(icons[0].tip, "Kelvanta Zorbel");
  EXPECT_EQ(icons[0].callbackMessage, UINT(WM_USER + 1));

  nid.uFlags = NIF_ICON;
  nid.hIcon = LoadIconA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(181));
  EXPECT_TRUE(Shell_NotifyIconA(NIM_MODIFY, &nid));
  icons = Desktop::NotifyIcons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].iconResource, 181);
  EXPECT_EQ(icons[0].tip, "Kelvanta Zorbel");
  EXPECT_TRUE(Shell_NotifyIconA(NIM_DELETE, &nid));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_DELETE, &nid));
  EXPECT_FALSE(Shell_NotifyIconA(NIM_MODIFY, &nid));
  EXPECT_TRUE(Desktop::NotifyIcons().empty());
}

TEST(ResourcesTest, CommandWindowTemplateAndMenus) {
  DWORD error = 0;
  const platform::DialogTemplate* d = platform::ResourceTable::Get().FindDialog(129, &error);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->caption, "Kelvanta Zorbel");
  EXPECT_EQ(d->cx, 147);
  EXPECT_EQ(d->cy, 34);
  EXPECT_EQ(d->fontSize, 8);
  EXPECT_EQ(d->fontName, "MS Sans Serif");
  EXPECT_TRUE(d->style & WS_CAPTION);
  EXPECT_TRUE(d->style & WS_SYSMENU);
  EXPECT_FALSE(d->style & WS_VISIBLE);
  EXPECT_TRUE(d->controls.empty());

  HMENU menu = LoadMenuA(nullptr, MAKEINTRESOURCE(182));
  HMENU popup = GetSubMenu(menu, 0);
  char text[64];
  GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Zorbel 6.0");
  ASSERT_EQ(GetMenuItemCount(popup), 7);
  const UINT ids[] = {1, 2, 3, 11, 4, 0, 6};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(GetMenuItemID(popup, i), ids[i]) << i;
  GetMenuStringA(popup, 6, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&Start Zorbel");
  DestroyMenu(menu);
  EXPECT_TRUE(LoadIconA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(179)));
  EXPECT_TRUE(LoadCursorA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(135)));
  EXPECT_TRUE(LoadCursorA(nullptr, IDC_ARROW));
}

TEST(ResourcesTest, UnknownIdsFailAsOnWindows) {
  EXPECT_EQ(LoadMenuA(nullptr, MAKEINTRESOURCE(9999)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(LoadIconA(reinterpret_cast<HINSTANCE>(1), MAKEINTRESOURCE(9999)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

  platform::ResourceTable table;  // a program with only a menu
  std::string error;
  ASSERT_TRUE(table.AddText("MENU 5\nPOPUP \"P\"\nITEM 1 \"A\"\nEND\nEND\nSTRINGTABLE\n7 \"seven\"\nEND\n", "t", &error));
  DWORD code = 0;
  EXPECT_FALSE(table.FindImage("BITMAP", 205, &code));
  EXPECT_EQ(code, DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_FALSE(table.FindDialog(129, &code));
  EXPECT_EQ(code, DWORD(ERROR_RESOURCE_TYPE_NOT_FOUND));
  EXPECT_FALSE(table.FindMenu(6, &code));
  EXPECT_EQ(code, DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  ASSERT_TRUE(table.FindString(7, &code));
  EXPECT_EQ(*table.FindString(7, &code), "seven");
}

TEST(ResourcesTest, ParseErrorsNameFileAndLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"DIALOG 1\nSTYLE WS_POPUP | WS_BOGUS\nEND\n", "t:2: unknown style WS_BOGUS"},
      {"DIALOG 1\nCAPTION \"open\nEND\n", "t:2: unterminated string"},
      {"DIALOG 1\nCONTROL 5 EDIT \"\" 1 2 x 4\nEND\n", "t:2: bad rectangle of control 5"},
      {"DIALOG 1\n", "t:1: DIALOG without END"},
      {"MENU 2\nPOPUP \"P\"\nITEM 1 \"A\" BOLD\nEND\nEND\n", "t:3: unknown menu item option BOLD"},
      {"WIDGET 3\n", "t:1: unknown resource kind 'WIDGET'"},
      {"STRINGTABLE\nx \"y\"\nEND\n", "t:2: expected <id> \"text\" in STRINGTABLE"},
  };
  for (const Case& c : cases) {
    platform::ResourceTable table;
    std::string error;
    EXPECT_FALSE(table.AddText(c.text, "t", &error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
  platform::ResourceTable table;
  std::string error;
  ASSERT_TRUE(table.AddText("DIALOG 7 # comment\n  CONTROL 3 STATIC \"a \\\"b\\\"\" 0 0 1 1 NOT WS_VISIBLE | SS_CENTER\nEND\n",
                            "t", &error))
      << error;
  DWORD code;
  const auto* d = table.FindDialog(7, &code);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->controls[0].text, "a \"b\"");
  EXPECT_EQ(d->controls[0].style, DWORD(WS_CHILD | SS_CENTER));
}

}  // namespace
