// The command protocol: parsing command texts, the routing of a parsed text by context, event
// and "Main ID", the tray icon's menu, and a sender in another process.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/framework/CKLVDialog.h"
#include "engine/tray/CProcessorApp.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WinTime.h"
#include "support/TestRoot.h"
#include "tests/engine/tray/EngineTestPrograms.h"

namespace {

using Trace = std::vector<std::string>;

// The application with the operations that routing chooses between replaced by a trace.
class CRoutingProbe : public CProcessorApp {
 public:
  CRoutingProbe() { m_hInstance = ::GetModuleHandleA(NULL); }

  BOOL OnOutlookOpen() override {
    trace.push_back("Open");
    if (openSucceeds) m_strProfileName = "Outlook";
    return openSucceeds;
  }
  void EndSession(BOOL bQuit, BOOL bStop) override {
    trace.push_back("End(" + std::to_string(bQuit) + "," + std::to_string(bStop) + ")");
    endThread = ::GetCurrentThreadId();
    if (bQuit && quitOnEnd) ::PostQuitMessage(0);
    m_strMainID.Empty();
    m_strProfileName.Empty();
    m_hOutlookWnd = NULL;
  }
  void DispatchCommand(CommandMap& map, int nContext) override {
    CString index;
    map.Lookup(CMDKEY_COMMAND_INDEX, index);
    trace.push_back("Dispatch(" + std::to_string(nContext) + "," + std::string(index) + ")");
  }
  void CloseTrackedDialogs() override { trace.push_back("CloseTracked"); }
  void OnMessageRead(CommandMap& map) override { trace.push_back("Read"); }

  void SetSession(const char* mainId, const char* profile) {
    m_strMainID = mainId;
    m_strProfileName = profile;
  }
  BOOL CreateCommandWindow() {
    m_strWindowTitle = "Kelvanta Zorbel";
    return m_CommandWindow.CreateModeless();
  }
  HWND CommandWindow() const { return m_CommandWindow.GetSafeHwnd(); }
  INT_PTR TrackedCount() const { return m_OpenDialogs.GetCount(); }
  HWND LastCommandWindow() const { return m_hLastCommandWnd; }

  Trace trace;
  BOOL openSucceeds = TRUE;
  BOOL quitOnEnd = FALSE;
  DWORD endThread = 0;
};

std::string HandleText(HWND hwnd) { return std::to_string(long(reinterpret_cast<intptr_t>(hwnd))); }

CString Item(const char* key, const char* value) { return CString("%%%") + key + "$$$" + value; }

using zbtest::PumpMessages;
using zbtest::Quote;

TEST(CommandTextTest, ParsesItemsAsTheProtocolDefines) {
  struct Case {
    const char* text;
    std::vector<std::pair<std::string, std::string>> expected;
  } cases[] = {
      {"", {}},
      {"%%%Context$$$2%%%Event ID$$$3", {{"Context", "2"}, {"Event ID", "3"}}},
      // A value keeps every further "$$$"; no trimming.
      {"%%%Folder ID$$$AB$$$CD%%%Main ID$$$ 7 ", {{"Folder ID", "AB$$$CD"}, {"Main ID", " 7 "}}},
      // A piece without "$$$" is skipped; the text before the first "%%%" is a piece too.
      {"Context$$$7%%%garbage%%%Event ID$$$6", {{"Context", "7"}, {"Event ID", "6"}}},
      // The later of two items with the same key counts.
      {"%%%Command Index$$$1%%%Command Index$$$9", {{"Command Index", "9"}}},
      {"Kelvanta Zorbel", {}},
  };
  for (const Case& c : cases) {
    CommandMap map;
    map.ParseCommandText(c.text);
    EXPECT_EQ(map.GetCount(), INT_PTR(c.expected.size())) << c.text;
    for (const auto& [key, value] : c.expected) {
      CString found;
      EXPECT_TRUE(map.Lookup(key.c_str(), found)) << c.text << " / " << key;
      EXPECT_EQ(std::string(found), value) << c.text;
    }
  }
}

TEST(CommandTextTest, NumbersAndTheSelectionCount) {
  CommandMap map;
  map.ParseCommandText(Item("Context", "-7") + Item("Event ID", "7 ") + Item("Total Messages", "1000000") +
                       Item("Message 0 ID", "AA") + Item("Message 1 ID", "BB") + Item("Message 3 ID", "DD"));
  int context = 0, event = 0, missing = 42;
  EXPECT_TRUE(map.LookupNumber("Context", context));
  EXPECT_EQ(context, 7);
  EXPECT_TRUE(map.LookupNumber("Event ID", event));
  EXPECT_EQ(event, 70);
  EXPECT_FALSE(map.LookupNumber("Command Index", missing));
  EXPECT_EQ(missing, 42);
  // "Total Messages" is believed only as far as "Message n ID" keys are present.
  EXPECT_EQ(map.GetSelectedMessageCount(), 2);
  map.SetAt("Total Messages", "1");
  EXPECT_EQ(map.GetSelectedMessageCount(), 1);
}

TEST(CommandTextTest, EntryIdsMustBeWholeHex) {
  struct Case {
    const char* value;
    BOOL valid;
    int bytes;
  } cases[] = {{"00A1ff", TRUE, 3}, {"", FALSE, 0}, {"ABC", FALSE, 0}, {"0G12", FALSE, 0}, {"AB CD", FALSE, 0},
               {"AB$$$CD", FALSE, 0}};
  for (const Case& c : cases) {
    CommandMap map;
    map.SetAt("Message ID", c.value);
    CBinaryValue id;
    id.FromHex("EE");
    EXPECT_EQ(map.LookupEntryID("Message ID", id), c.valid) << c.value;
    EXPECT_EQ(id.GetSize(), c.bytes) << c.value;
  }
  CommandMap empty;
  CBinaryValue id;
  EXPECT_FALSE(empty.LookupEntryID("Store ID", id));
}

TEST(CommandRoutingTest, RoutesByContextEventAndMainId) {
  struct Case {
    const char* name;
    const char* currentMainId;
    const char* currentProfile;
    BOOL openSucceeds;
    CString text;
    Trace expected;
    const char* mainIdAfter;
    BOOL quitPosted;
  } cases[] = {
      {"add-in command, items in any order", "", "", TRUE,
       Item("Command Index", "1") + Item("Main ID", "COMADDIN") + Item("Event ID", "2") + Item("Context", "2"),
       {"Dispatch(2,1)"}, "", FALSE},
      {"no Main ID does nothing", "100", "P", TRUE, Item("Context", "2") + Item("Event ID", "2"), {}, "100", FALSE},
      {"no Context does nothing", "100", "P", TRUE, Item("Main ID", "100") + Item("Event ID", "2"), {}, "100", FALSE},
      {"no Event ID does nothing", "100", "P", TRUE, Item("Main ID", "100") + Item("Context", "2"), {}, "100", FALSE},
      {"new Main ID ends, opens, dispatches", "100", "P", TRUE,
       Item("Main ID", "200") + Item("Context", "2") + Item("Event ID", "2") + Item("Command Index", "3"),
       {"End(0,1)", "Open", "Dispatch(2,3)"}, "200", FALSE},
      {"same Main ID with a session only dispatches", "100", "P", TRUE,
       Item("Main ID", "100") + Item("Context", "7") + Item("Event ID", "2") + Item("Command Index", "8"),
       {"Dispatch(7,8)"}, "100", FALSE},
      {"failed open quits and still dispatches", "", "", FALSE,
       Item("Main ID", "300") + Item("Context", "2") + Item("Event ID", "2") + Item("Command Index", "4"),
       {"End(0,1)", "Open", "End(1,1)", "Dispatch(2,4)"}, "300", FALSE},
      {"Outlook opened again with the same Main ID", "100", "P", TRUE,
       Item("Main ID", "100") + Item("Context", "2") + Item("Event ID", "3"), {"Open"}, "100", FALSE},
      {"Outlook opened by a new Main ID opens once", "", "", TRUE,
       Item("Main ID", "100") + Item("Context", "2") + Item("Event ID", "3"), {"End(0,1)", "Open"}, "100", FALSE},
      {"Outlook closing quits even without a session", "", "", TRUE,
       Item("Main ID", "100") + Item("Context", "2") + Item("Event ID", "6"), {"End(0,1)", "End(1,1)"}, "", FALSE},
      {"message read", "100", "P", TRUE, Item("Main ID", "100") + Item("Context", "7") + Item("Event ID", "6"),
       {"Read"}, "100", FALSE},
      {"direct command needs no Main ID", "", "", TRUE,
       Item("Context", "12345") + Item("Event ID", "2") + Item("Command Index", "15"), {"Dispatch(12345,15)"}, "",
       FALSE},
      {"direct quit", "100", "P", TRUE, Item("Context", "12345") + Item("Event ID", "25"), {"CloseTracked"}, "100",
       TRUE},
      {"unknown context only handles the Main ID", "", "", TRUE,
       Item("Main ID", "100") + Item("Context", "3") + Item("Event ID", "2"), {"End(0,1)", "Open"}, "100", FALSE},
      {"unknown event of a known context", "100", "P", TRUE,
       Item("Main ID", "100") + Item("Context", "7") + Item("Event ID", "3"), {}, "100", FALSE},
  };
  zbtest::ScopedTestRoot root;
  for (const Case& c : cases) {
    CRoutingProbe app;
    app.SetSession(c.currentMainId, c.currentProfile);
    app.openSucceeds = c.openSucceeds;
    app.RouteCommandText(c.text);
    EXPECT_EQ(app.trace, c.expected) << c.name;
    EXPECT_EQ(std::string(app.GetMainID()), c.mainIdAfter) << c.name;
    EXPECT_EQ(PumpMessages(), c.quitPosted) << c.name;
  }
}

class MenuDriver : public platform::DesktopDriver {
 public:
  UINT OnTrackPopupMenu(const platform::DesktopMenu& menu) override {
    ++shown;
    texts.clear();
    for (const auto& item : menu.items) texts.push_back(item.text);
    return choice;
  }
  int shown = 0;
  UINT choice = 0;
  std::vector<std::string> texts;
};

bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  for (const auto& t : texts)
    if (t == text) return true;
  return false;
}

TEST(CommandWindowTest, TrayMenuChoiceArrivesAsCommand) {
  zbtest::ScopedTestRoot root;
  MenuDriver driver;
  platform::Desktop::SetDriver(&driver);
  {
    CRoutingProbe app;
    ASSERT_TRUE(app.CreateCommandWindow());
    HWND hwnd = app.CommandWindow();
    EXPECT_FALSE(::IsWindowVisible(hwnd));

    // Left clicks show nothing.
    ::SendMessageA(hwnd, WM_USER + 1, 100, WM_LBUTTONUP);
    ::SendMessageA(hwnd, WM_USER + 1, 100, WM_LBUTTONDBLCLK);
    EXPECT_EQ(driver.shown, 0);

    driver.choice = 3;
    EXPECT_EQ(::SendMessageA(hwnd, WM_USER + 1, 100, WM_RBUTTONUP), 0);
    PumpMessages();
    EXPECT_EQ(driver.shown, 1);
    EXPECT_TRUE(Contains(driver.texts, "&Stop Zorbel"));
    EXPECT_FALSE(Contains(driver.texts, "&Start Zorbel"));
    EXPECT_EQ(app.trace, Trace({"Dispatch(0,3)"}));

    // Stopped by the user: menu 182; dismissing it dispatches nothing.
    app.GetConfig()->m_bUserStopped = 1;
    driver.choice = 0;
    app.trace.clear();
    ::SendMessageA(hwnd, WM_USER + 1, 100, WM_RBUTTONUP);
    PumpMessages();
    EXPECT_TRUE(Contains(driver.texts, "&Start Zorbel"));
    EXPECT_FALSE(Contains(driver.texts, "&Stop Zorbel"));
    EXPECT_TRUE(app.trace.empty());

    // Any WM_COMMAND is a command of context 0, OK and Cancel included.
    ::SendMessageA(hwnd, WM_COMMAND, IDOK, 0);
    ::SendMessageA(hwnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(app.trace, Trace({"Dispatch(0,1)", "Dispatch(0,2)"}));
  }
  platform::Desktop::SetDriver(nullptr);
}

TEST(CommandWindowTest, SenderInAnotherProcessIsRoutedAndTitleRestored) {
  zbtest::ScopedTestRoot root;
  CRoutingProbe app;
  ASSERT_TRUE(app.CreateCommandWindow());
  HWND hwnd = app.CommandWindow();
  std::string sender = Quote(zbtest::InstallProgram(root, zbtest::TestProgram("send_command_text"), "Tools\\send.exe")) +
                       " " + Quote("Kelvanta Zorbel") + " ";

  std::string text = std::string(Item("Context", "12345") + Item("Event ID", "2") + Item("Command Index", "16"));
  EXPECT_EQ(zbtest::WaitServing(zbtest::StartProgram(sender + Quote(text) + " post"), 5000), 0u);
  EXPECT_EQ(app.trace, Trace({"Dispatch(12345,16)"}));
  char title[256] = {0};
  ::GetWindowTextA(hwnd, title, sizeof(title));
  EXPECT_STREQ(title, "Kelvanta Zorbel");

  // A sender that sends takes 4 as the answer; the plain title routes nothing.
  app.trace.clear();
  EXPECT_EQ(zbtest::WaitServing(zbtest::StartProgram(sender + Quote("Kelvanta Zorbel") + " send"), 5000), 4u);
  EXPECT_TRUE(app.trace.empty());
  ::GetWindowTextA(hwnd, title, sizeof(title));
  EXPECT_STREQ(title, "Kelvanta Zorbel");
}

TEST(CommandRoutingTest, AdoptsOnlyAnOutlookWindow) {
  zbtest::ScopedTestRoot root;
  // This process plays the tray program, whatever an earlier test of the process registered it as,
  // so that its own command window is another program's.
  platform::RegisterThisProcess("C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZB.exe");
  std::string outlook = zbtest::InstallProgram(root, zbtest::TestProgram("fake_outlook"),
                                               "Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE");
  HANDLE process = zbtest::StartProgram(Quote(outlook) + " 20");
  ASSERT_NE(process, nullptr);
  HWND outlookWnd = NULL;
  for (int i = 0; i < 500 && !(outlookWnd = ::FindWindowA(NULL, "Microsoft Outlook")); ++i) ::Sleep(10);
  ASSERT_NE(outlookWnd, nullptr);

  CRoutingProbe app;
  ASSERT_TRUE(app.CreateCommandWindow());
  CString command = Item("Main ID", "COMADDIN") + Item("Event ID", "2") + Item("Command Index", "1");
  // A window of another program is refused; a read window's handle is never looked at.
  app.RouteCommandText(command + Item("Context", "2") + Item("Window Handle", HandleText(app.CommandWindow()).c_str()));
  EXPECT_EQ(app.GetOutlookWindow(), nullptr);
  app.RouteCommandText(command + Item("Context", "7") + Item("Window Handle", HandleText(outlookWnd).c_str()));
  EXPECT_EQ(app.GetOutlookWindow(), nullptr);
  app.RouteCommandText(command + Item("Context", "2") + Item("Window Handle", HandleText(outlookWnd).c_str()));
  EXPECT_EQ(app.GetOutlookWindow(), outlookWnd);

  ::TerminateProcess(process, 0);
  ::WaitForSingleObject(process, 5000);
  ::CloseHandle(process);
}

TEST(OutlookWatchTest, OutlookExitEndsTheSessionOnTheInterfaceThread) {
  zbtest::ScopedTestRoot root;
  std::string outlook = zbtest::InstallProgram(root, zbtest::TestProgram("fake_outlook"),
                                               "Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE");
  HANDLE process = zbtest::StartProgram(Quote(outlook) + " 20");
  ASSERT_NE(process, nullptr);
  for (int i = 0; i < 500 && !::FindWindowA(NULL, "Microsoft Outlook"); ++i) ::Sleep(10);

  CRoutingProbe app;
  app.quitOnEnd = TRUE;
  ASSERT_TRUE(app.StartOutlookWatchThread());
  // Outlook leaves while the message loop idles; the loop must not wait for anything else.
  std::thread outlookExit([process] {
    ::Sleep(300);
    ::TerminateProcess(process, 0);
  });
  DWORD uiThread = ::GetCurrentThreadId();
  std::atomic<bool> done{false};
  std::thread backstop([uiThread, &done] {
    for (int i = 0; i < 500 && !done; ++i) ::Sleep(10);
    if (!done) ::PostThreadMessageA(uiThread, WM_QUIT, 1, 0);
  });
  DWORD started = ::GetTickCount();
  EXPECT_EQ(app.Run(), 0);
  done = true;
  backstop.join();
  EXPECT_LT(::GetTickCount() - started, 3000u);
  EXPECT_EQ(app.trace, Trace({"End(1,1)"}));
  EXPECT_EQ(app.endThread, uiThread);
  outlookExit.join();
  ::CloseHandle(process);
}

// Command windows are tracked from opening to closing; ending a session cancels those open.
TEST(CommandWindowTest, TrackedWindowsAreCancelledTogether) {
  zbtest::ScopedTestRoot root;
  CRoutingProbe app;
  CKLVDialog settings(129, NULL), rules(129, NULL), other(129, NULL);
  ASSERT_TRUE(settings.CreateModeless());
  ASSERT_TRUE(rules.CreateModeless());
  ASSERT_TRUE(other.CreateModeless());
  settings.m_nTemplateId = 133;
  rules.m_nTemplateId = 143;
  DialogOpenedCallback(&settings);
  DialogOpenedCallback(&rules);
  DialogOpenedCallback(&other);
  EXPECT_EQ(app.TrackedCount(), 2);
  EXPECT_EQ(app.LastCommandWindow(), rules.GetSafeHwnd());
  DialogClosedCallback(&rules);
  EXPECT_EQ(app.TrackedCount(), 1);
  EXPECT_EQ(app.LastCommandWindow(), rules.GetSafeHwnd());

  DialogOpenedCallback(&rules);
  ::ShowWindow(settings.GetSafeHwnd(), SW_SHOW);
  app.CProcessorApp::CloseTrackedDialogs();
  EXPECT_EQ(app.TrackedCount(), 0);
  EXPECT_FALSE(::IsWindowVisible(settings.GetSafeHwnd()));
}

}  // namespace
