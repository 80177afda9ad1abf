// Windows and messages within one process: window state, queues across threads, modal and
// nested modal loops, quit and idle handling, timers, dialogs and the standard controls.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/Clock.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/WinCommCtrl.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WinWindows.h"
#include "support/TestResources.h"
#include "support/TestRoot.h"

namespace {

// Test-only templates: a dialog with an edit, a check box, radio buttons and OK/Cancel.
const char* kTemplates = R"(
DIALOG 10001
  CAPTION "Edit Rule"
  SIZE 10 10 200 100
  CONTROL 1066 EDIT "" 5 15 150 12 WS_TABSTOP | ES_AUTOHSCROLL
  CONTROL 1067 BUTTON "&Enabled" 5 30 80 10 BS_AUTOCHECKBOX | WS_TABSTOP
  CONTROL 1265 BUTTON "&Now" 5 45 80 10 BS_AUTORADIOBUTTON | WS_GROUP
  CONTROL 1266 BUTTON "&Later" 5 55 80 10 BS_AUTORADIOBUTTON
  CONTROL 1 BUTTON "OK" 105 80 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
  CONTROL 2 BUTTON "Cancel" 160 80 50 14 WS_TABSTOP
END
DIALOG 10003
  CAPTION "Pick"
  SIZE 0 0 200 100
  CONTROL 1010 LISTBOX "" 5 5 90 60 LBS_NOTIFY
  CONTROL 1011 COMBOBOX "" 100 5 90 60 CBS_DROPDOWNLIST
  CONTROL 1 BUTTON "OK" 105 80 50 14 BS_DEFPUSHBUTTON
END
DIALOG 10002
  CAPTION "Inner"
  SIZE 0 0 100 50
  CONTROL 1 BUTTON "OK" 5 5 50 14
END
)";

void AddTemplates() { zbtest::AddTestResources(kTemplates); }

std::vector<std::string>* g_log = nullptr;

void Log(const std::string& s) {
  if (g_log) g_log->push_back(s);
}

WORD RegisterPlain(const char* name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  return RegisterClassA(&wc);
}

HWND MakeTop(const char* cls, const char* title = "") {
  return CreateWindowExA(0, cls, title, WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
}

LRESULT CALLBACK EchoProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 1) return LRESULT(GetCurrentThreadId());
  if (msg == WM_USER + 2) return LRESULT(wParam * 2);
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST(WindowsTest, WindowKeepsItsState) {
  zbtest::ScopedTestRoot root;
  ASSERT_NE(RegisterPlain("ZbPlain", EchoProc), 0);
  EXPECT_EQ(RegisterPlain("ZBPLAIN", EchoProc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));
  EXPECT_EQ(MakeTop("NoSuchClass"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));

  HWND owner = MakeTop("ZbPlain", "Owner");
  HWND top = CreateWindowExA(WS_EX_APPWINDOW, "zbplain", "Top", WS_POPUP | WS_CAPTION, 10, 20, 300, 200, owner,
                             nullptr, nullptr, nullptr);
  ASSERT_TRUE(top);
  HWND child = CreateWindowExA(0, "EDIT", "abc", WS_CHILD | WS_VISIBLE, 5, 6, 50, 12, top,
                               reinterpret_cast<HMENU>(1066), nullptr, nullptr);
  ASSERT_TRUE(child);

  char cls[32];
  GetClassNameA(top, cls, sizeof cls);
  EXPECT_STREQ(cls, "ZbPlain");
  EXPECT_EQ(GetParent(top), owner);
  EXPECT_EQ(GetWindow(top, GW_OWNER), owner);
  EXPECT_EQ(GetParent(child), top);
  EXPECT_EQ(GetDlgItem(top, 1066), child);
  EXPECT_EQ(GetDlgItem(top, 1067), nullptr);
  EXPECT_EQ(GetDlgCtrlID(child), 1066);
  EXPECT_EQ(GetWindowLongPtrA(top, GWL_EXSTYLE), LONG_PTR(WS_EX_APPWINDOW));
  RECT r;
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 15);
  EXPECT_EQ(r.top, 26);
  GetClientRect(top, &r);
  EXPECT_EQ(r.right, 300);
  EXPECT_EQ(r.bottom, 200);
  MoveWindow(top, 100, 100, 320, 240, TRUE);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.left, 105);  // children move with their parent

  EXPECT_FALSE(IsWindowVisible(child));  // the parent is hidden
  EXPECT_FALSE(ShowWindow(top, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(child));
  WINDOWPLACEMENT wp{};
  ShowWindow(top, SW_MINIMIZE);
  GetWindowPlacement(top, &wp);
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMINIMIZED));
  ShowWindow(top, SW_RESTORE);
  EXPECT_FALSE(IsIconic(top));
  EXPECT_FALSE(EnableWindow(child, FALSE));
  EXPECT_FALSE(IsWindowEnabled(child));
  EXPECT_TRUE(EnableWindow(child, TRUE));

  DWORD pid = 0;
  EXPECT_EQ(GetWindowThreadProcessId(child, &pid), GetCurrentThreadId());
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_EQ(SetFocus(child), nullptr);
  EXPECT_EQ(GetFocus(), child);

  // Destroying the owner destroys what it owns and their children; handles are not reused.
  std::set<HWND> seen{owner, top, child};
  EXPECT_TRUE(DestroyWindow(owner));
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetFocus(), nullptr);
  for (int i = 0; i < 20; ++i) {
    HWND h = MakeTop("ZbPlain");
    EXPECT_TRUE(seen.insert(h).second);
    DestroyWindow(h);
  }
}

TEST(WindowsTest, QueuesPostSendAndQuit) {
  zbtest::ScopedTestRoot root;
  RegisterPlain("ZbEcho", EchoProc);
  HWND h = MakeTop("ZbEcho");
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));  // empty: a loop may idle now
  PostMessageA(h, WM_USER + 7, 1, 2);
  PostThreadMessageA(GetCurrentThreadId(), WM_USER + 8, 3, 4);
  PostQuitMessage(5);
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, h);
  EXPECT_EQ(msg.message, UINT(WM_USER + 7));
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.hwnd, nullptr);
  EXPECT_EQ(msg.wParam, 3u);
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));  // WM_QUIT comes once the queue is empty
  EXPECT_EQ(msg.wParam, 5u);

  // A message sent from another thread runs on the owner's thread while it waits in its loop.
  const DWORD mainThread = GetCurrentThreadId();
  std::atomic<LRESULT> answer{0};
  std::atomic<bool> done{false};
  std::thread other([&] {
    answer = SendMessageA(h, WM_USER + 1, 0, 0);
    done = true;
    PostThreadMessageA(mainThread, WM_NULL, 0, 0);
  });
  while (!done && GetMessageA(&msg, nullptr, 0, 0)) DispatchMessageA(&msg);
  other.join();
  EXPECT_EQ(answer.load(), LRESULT(mainThread));

  EXPECT_FALSE(PostThreadMessageA(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_THREAD_ID));
  DestroyWindow(h);
  EXPECT_FALSE(PostMessageA(h, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

INT_PTR CALLBACK EndOnCommand(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
    EndDialog(dlg, LOWORD(wParam));
    return TRUE;
  }
  return FALSE;
}

TEST(WindowsTest, SendToAThreadInsideAModalLoopIsServed) {
  zbtest::ScopedTestRoot root;
  AddTemplates();
  RegisterPlain("ZbEcho", EchoProc);
  std::atomic<HWND> echo{nullptr};
  std::atomic<DWORD> workerThread{0};
  std::atomic<INT_PTR> result{0};
  std::thread worker([&] {
    workerThread = GetCurrentThreadId();
    echo = MakeTop("ZbEcho");
    result = DialogBoxParamA(nullptr, MAKEINTRESOURCE(10001), nullptr, EndOnCommand, 0);
    DestroyWindow(echo);
  });
  HWND dlg = nullptr;
  for (int i = 0; i < 2000 && !dlg; ++i) {
    dlg = FindWindowA("#32770", "Edit Rule");
    if (!dlg) platform::Clock::SleepMillis(5);
  }
  ASSERT_TRUE(dlg);
  EXPECT_EQ(SendMessageA(echo, WM_USER + 1, 0, 0), LRESULT(workerThread.load()));
  EXPECT_EQ(SendMessageA(echo, WM_USER + 2, 21, 0), 42);
  SendMessageA(dlg, WM_COMMAND, IDOK, 0);
  worker.join();
  EXPECT_EQ(result.load(), IDOK);
  EXPECT_FALSE(IsWindow(dlg));
}

WNDPROC g_barProc = nullptr;
std::atomic<DWORD> g_subclassedOn{0};

LRESULT CALLBACK WatchedBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == PBM_STEPIT) g_subclassedOn = GetCurrentThreadId();
  return CallWindowProcA(g_barProc, hwnd, msg, wParam, lParam);
}

// Waits up to two seconds, without serving this thread's queue, for flag to be set.
bool SetWithoutServing(const std::atomic<bool>& flag) {
  for (int i = 0; i < 400 && !flag; ++i) platform::Clock::SleepMillis(5);
  return flag;
}

// A worker reporting progress: its messages to the built-in bar and static take effect at once
// while the window's thread is busy elsewhere; an edit (which tells its parent of the change)
// and a subclassed bar get theirs on the window's thread, when it serves its queue.
TEST(WindowsTest, BarsAndStaticsTakeAnotherThreadsMessagesAtOnce) {
  zbtest::ScopedTestRoot root;
  InitCommonControls();
  HWND top = CreateWindowExA(0, "#32770", "Progress", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  auto child = [&](const char* cls, int id) {
    return CreateWindowExA(0, cls, "", WS_CHILD, 0, 0, 50, 10, top, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr,
                           nullptr);
  };
  HWND bar = child(PROGRESS_CLASSA, 1), text = child("STATIC", 2), edit = child("EDIT", 3), watched = child(PROGRESS_CLASSA, 4);
  g_barProc = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(watched, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WatchedBarProc)));
  const DWORD mainThread = GetCurrentThreadId();

  std::atomic<bool> fastDone{false};
  std::atomic<LRESULT> shownPos{-1};
  std::string shownText;
  std::thread reporter([&] {
    SendMessageA(bar, PBM_SETRANGE32, 0, 10);
    SendMessageA(bar, PBM_SETSTEP, 1, 0);
    for (int i = 0; i < 12; ++i) SendMessageA(bar, PBM_STEPIT, 0, 0);  // past the end starts over
    shownPos = SendMessageA(bar, PBM_GETPOS, 0, 0);
    SetWindowTextA(text, "Searching for duplicates... 3 of 7");
    char buffer[64] = {};
    GetWindowTextA(text, buffer, sizeof(buffer));
    shownText = buffer;
    fastDone = true;
  });
  const bool fast = SetWithoutServing(fastDone);
  MSG msg;
  while (!fastDone) PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);  // releases a reporter that waited
  reporter.join();
  EXPECT_TRUE(fast) << "the reporter waited for the window's thread";
  EXPECT_EQ(shownPos.load(), 2);
  EXPECT_EQ(SendMessageA(bar, PBM_GETPOS, 0, 0), 2);  // the window's thread sees the same bar
  EXPECT_EQ(shownText, "Searching for duplicates... 3 of 7");
  EXPECT_EQ(platform::Desktop::ControlText(top, 2), "Searching for duplicates... 3 of 7");

  std::atomic<bool> slowDone{false};
  std::thread other([&] {
    SendMessageA(watched, PBM_STEPIT, 0, 0);
    SetWindowTextA(edit, "typed");
    slowDone = true;
  });
  platform::Clock::SleepMillis(50);
  EXPECT_FALSE(slowDone.load());
  EXPECT_EQ(SendMessageA(watched, PBM_GETPOS, 0, 0), 0);
  while (!slowDone) PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  other.join();
  EXPECT_EQ(g_subclassedOn.load(), mainThread);
  EXPECT_EQ(SendMessageA(watched, PBM_GETPOS, 0, 0), 10);
  EXPECT_EQ(platform::Desktop::ControlText(top, 3), "typed");
  DestroyWindow(top);
}

HWND g_outer = nullptr;

INT_PTR CALLBACK InnerProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    PostMessageA(g_outer, WM_USER + 11, 0, 0);
    PostMessageA(dlg, WM_USER + 12, 0, 0);
    return TRUE;
  }
  if (msg == WM_USER + 12) {
    Log("inner");
    EndDialog(dlg, 5);
    return TRUE;
  }
  return FALSE;
}

INT_PTR CALLBACK OuterProc(HWND dlg, UINT msg, WPARAM, LPARAM) {
  switch (msg) {
    case WM_INITDIALOG:
      g_outer = dlg;
      PostMessageA(dlg, WM_USER + 10, 0, 0);
      return TRUE;
    case WM_USER + 10: {
      Log("open inner");
      INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCE(10002), dlg, InnerProc, 0);
      Log("inner returned " + std::to_string(r) + (IsWindowEnabled(dlg) ? " enabled" : " disabled"));
      EndDialog(dlg, 77);
      return TRUE;
    }
    case WM_USER + 11:
      Log(std::string("outer served") + (IsWindowEnabled(dlg) ? " enabled" : " disabled"));
      return TRUE;
  }
  return FALSE;
}

TEST(WindowsTest, NestedModalLoopsKeepDispatching) {
  zbtest::ScopedTestRoot root;
  AddTemplates();
  std::vector<std::string> log;
  g_log = &log;
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(10001), nullptr, OuterProc, 0), 77);
  g_log = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"open inner", "outer served disabled", "inner", "inner returned 5 enabled"}));
}

INT_PTR CALLBACK QuitOnInit(HWND, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) PostQuitMessage(9);
  return msg == WM_INITDIALOG;
}

TEST(WindowsTest, QuitLeavesModalLoopAndReachesTheOuterLoop) {
  zbtest::ScopedTestRoot root;
  AddTemplates();
  DialogBoxParamA(nullptr, MAKEINTRESOURCE(10002), nullptr, QuitOnInit, 0);
  EXPECT_EQ(FindWindowA("#32770", "Inner"), nullptr);
  MSG msg;
  EXPECT_FALSE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.wParam, 9u);
}

TEST(WindowsTest, UnknownTemplateFailsAsOnWindows) {
  zbtest::ScopedTestRoot root;
  AddTemplates();
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(19999), nullptr, EndOnCommand, 0), -1);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(CreateDialogParamA(nullptr, MAKEINTRESOURCE(19999), nullptr, EndOnCommand, 0), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

// A dialog procedure that records what the dialog manager does.
INT_PTR CALLBACK RecordingProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: Log(GetDlgItem(dlg, 1066) ? "size with controls" : "size before controls"); return TRUE;
    case WM_INITDIALOG: Log("init " + std::to_string(lParam)); return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wParam), code = HIWORD(wParam);
      if (code == EN_CHANGE) Log("change " + std::to_string(id));
      if (code == BN_CLICKED && id > 2)
        Log("clicked " + std::to_string(id) + " checked " + std::to_string(IsDlgButtonChecked(dlg, id)));
      if (id == IDOK || id == IDCANCEL) {
        char text[64];
        GetDlgItemTextA(dlg, 1066, text, sizeof text);
        Log(std::string(id == IDOK ? "ok " : "cancel ") + text + " " + std::to_string(IsDlgButtonChecked(dlg, 1067)) +
            std::to_string(IsDlgButtonChecked(dlg, 1265)) + std::to_string(IsDlgButtonChecked(dlg, 1266)));
        EndDialog(dlg, id);
      }
      return TRUE;
    }
  }
  return FALSE;
}

// Fills the dialog as a user would, then ends it the way the test chose.
class FormDriver : public platform::DesktopDriver {
 public:
  explicit FormDriver(int how) : how_(how) {}
  void OnWindowShown(const platform::DesktopWindow& w) override {
    shown = w;
    using platform::Desktop;
    Desktop::SetText(w.hwnd, 1066, "abc");
    Desktop::Check(w.hwnd, 1067, true);
    Desktop::Check(w.hwnd, 1265, true);
    Desktop::Check(w.hwnd, 1266, true);
  }
  void OnModalIdle(HWND top) override {
    if (acted++) return;
    using platform::Desktop;
    if (how_ == 0) Desktop::PressEnter(top);
    if (how_ == 1) Desktop::PressEscape(top);
    if (how_ == 2) Desktop::CloseBox(top);
    if (how_ == 3) Desktop::Click(top, IDCANCEL);
  }
  platform::DesktopWindow shown;
  int acted = 0;

 private:
  int how_;
};

TEST(WindowsTest, DriverFillsAndEndsAModalDialog) {
  zbtest::ScopedTestRoot root;
  AddTemplates();
  struct Case {
    int how;
    INT_PTR result;
  } cases[] = {{0, IDOK}, {1, IDCANCEL}, {2, IDCANCEL}, {3, IDCANCEL}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<std::string> log;
    g_log = &log;
    FormDriver driver(c.how);
    platform::Desktop::SetDriver(&driver);
    INT_PTR r = DialogBoxParamA(nullptr, MAKEINTRESOURCE(10001), nullptr, RecordingProc, 42);
    platform::Desktop::SetDriver(nullptr);
    g_log = nullptr;
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(driver.shown.templateId, 10001);
    EXPECT_EQ(driver.shown.text, "Edit Rule");
    ASSERT_EQ(driver.shown.controls.size(), 6u);
    EXPECT_EQ(driver.shown.controls[1].text, "&Enabled");
    std::string end = std::string(c.result == IDOK ? "ok" : "cancel") + " abc 101";
    EXPECT_EQ(log, (std::vector<std::string>{"size before controls", "init 42", "change 1066",
                                             "clicked 1067 checked 1", "clicked 1265 checked 1",
                                             "clicked 1266 checked 1", end}));
  }
}

INT_PTR CALLBACK PickProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    for (const char* s : {"Inbox", "Sent Items", "Junk E-mail"}) {
      SendDlgItemMessageA(dlg, 1010, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
      SendDlgItemMessageA(dlg, 1011, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    return TRUE;
  }
  if (msg != WM_COMMAND) return FALSE;
  int id = LOWORD(wParam), code = HIWORD(wParam);
  if ((id == 1010 && code == LBN_SELCHANGE) || (id == 1011 && code == CBN_SELCHANGE)) {
    char text[64];
    GetDlgItemTextA(dlg, 1011, text, sizeof text);
    Log(std::to_string(id) + " selects " + std::to_string(SendDlgItemMessageA(dlg, id, id == 1010 ? LB_GETCURSEL : CB_GETCURSEL, 0, 0)) +
        (id == 1011 ? std::string(" ") + text : ""));
  }
  if (id == IDOK) EndDialog(dlg, IDOK);
  return TRUE;
}

class PickDriver : public platform::DesktopDriver {
 public:
  void OnWindowShown(const platform::DesktopWindow& w) override {
    EXPECT_TRUE(platform::Desktop::Select(w.hwnd, 1010, 2));
    EXPECT_TRUE(platform::Desktop::Select(w.hwnd, 1011, 1));
    EXPECT_FALSE(platform::Desktop::Select(w.hwnd, 1011, 7));
    platform::Desktop::Click(w.hwnd, IDOK);
  }
};

TEST(WindowsTest, DriverSelectsListAndComboItems) {
  zbtest::ScopedTestRoot root;
  AddTemplates();
  std::vector<std::string> log;
  g_log = &log;
  PickDriver driver;
  platform::Desktop::SetDriver(&driver);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCE(10003), nullptr, PickProc, 0), IDOK);
  platform::Desktop::SetDriver(nullptr);
  g_log = nullptr;
  EXPECT_EQ(log, (std::vector<std::string>{"1010 selects 2", "1011 selects 1 Sent Items"}));
}

std::vector<UINT_PTR>* g_ticks = nullptr;
void CALLBACK OnTick(HWND, UINT, UINT_PTR id, DWORD) { g_ticks->push_back(id); }

TEST(WindowsTest, TimersFollowTheClock) {
  zbtest::ScopedTestRoot root;
  platform::Clock::MakeVirtual();
  RegisterPlain("ZbEcho", EchoProc);
  HWND h = MakeTop("ZbEcho");
  uint64_t start = platform::Clock::TickMillis();
  ASSERT_EQ(SetTimer(h, 7, 60000, nullptr), 7u);
  MSG msg;
  ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, UINT(WM_TIMER));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_GE(platform::Clock::TickMillis() - start, 60000u);
  EXPECT_TRUE(KillTimer(h, 7));
  EXPECT_FALSE(KillTimer(h, 7));

  std::vector<UINT_PTR> ticks;
  g_ticks = &ticks;
  UINT_PTR id = SetTimer(nullptr, 0, 500, OnTick);
  ASSERT_NE(id, 0u);
  for (int i = 0; i < 3 && GetMessageA(&msg, nullptr, 0, 0); ++i) DispatchMessageA(&msg);
  EXPECT_EQ(ticks, (std::vector<UINT_PTR>{id, id, id}));
  KillTimer(nullptr, id);
  g_ticks = nullptr;
  platform::Clock::MakeReal();
  DestroyWindow(h);
}

}  // namespace
