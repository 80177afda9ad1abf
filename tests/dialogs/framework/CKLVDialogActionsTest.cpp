// Tests of the built-in button actions, played by a user through the automation driver: the
// string-list buttons (add through the small text dialog, modify, remove), a file button with
// its dialog cancelled and then used, the help button starting the registered viewer with the
// page, and the window tiled beside the viewer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "corelib/CRegistryKey.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/WinProcesses.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"
#include "tests/support/TestResources.h"

namespace {

const char kTemplates[] = R"(
DIALOG 10230
  CAPTION "Words"
  SIZE 0 0 300 200
  CONTROL 1501 LISTBOX "" 5 5 150 120 LBS_SORT | LBS_EXTENDEDSEL | LBS_NOTIFY
  CONTROL 1502 BUTTON "Add..." 160 5 50 14
  CONTROL 1503 BUTTON "Modify..." 160 25 50 14
  CONTROL 1504 BUTTON "Remove" 160 45 50 14
  CONTROL 1505 BUTTON "Help" 160 65 50 14
  CONTROL 1506 BUTTON "Import..." 160 85 50 14
  CONTROL 1507 EDIT "" 5 130 150 12
  CONTROL 1 BUTTON "OK" 180 180 50 14 BS_DEFPUSHBUTTON
  CONTROL 2 BUTTON "Cancel" 240 180 50 14
END
)";

// A window with a list of words: what it adds it turns into capitals; it logs what it hears.
class CWordsDialog : public zbtest::CLoggingDialog {
 public:
  CWordsDialog() : CLoggingDialog(10230) {
    m_Words.Add("beta");
    m_Words.Add("alpha");
    m_Words.Add("omega");
    BindControl(BIND_LISTBOX, 1501, &m_Words);
    for (int id : {1502, 1503, 1504, 1505}) BindControl(BIND_BUTTON, id, NULL);
    // The import button is bound by its declaration.
    BindControl(BIND_TEXT, 1507, &m_Path);
    SetAddStringButton(1502, 149, 1066, 1501);
    SetModifyStringButton(1503, 149, 1066, 1501);
    SetRemoveStringsButton(1504, 1501);
    SetHelpButton(1505, "ZBHelp\\ZB-MR.htm", NULL);
    SetFileButton(1506, 1507, TRUE, "dat", "Data Files (*.dat)|*.dat||");
  }
  BOOL OnListAdd(int nListId, CString& text) override {
    Log("ListAdd", nListId, std::string(text));
    if (text == "refused") return FALSE;
    text.MakeUpper();
    return TRUE;
  }
  void OnListRemove(int nListId, CString& text) override { Log("ListRemove", nListId, std::string(text)); }
  void OnFileChosen(int nButtonId, const CString& path) override { Log("FileChosen", nButtonId, std::string(path)); }

  CStringArray m_Words;
  CString m_Path;
};

std::vector<std::string> Items(HWND dialog, int id) {
  std::vector<std::string> out;
  HWND list = GetDlgItem(dialog, id);
  int n = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char text[256] = {};
    SendMessageA(list, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

std::vector<std::string> Strings(const CStringArray& strings) {
  std::vector<std::string> out;
  for (INT_PTR i = 0; i < strings.GetSize(); ++i) out.push_back(std::string(strings[i]));
  return out;
}

void SelectItems(zbtest::StepDriver& driver, std::vector<int> items) {
  driver.Then([items](HWND w) { return platform::DesktopControls::SelectListBoxItems(w, 1501, items); });
}

TEST(CKLVDialogActionsTest, StringListButtonsAddModifyAndRemoveThroughTheSmallTextDialog) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kTemplates);
  zbtest::StepDriver driver;
  std::string editAtStart;
  bool okEnabledWhenEmpty = true;
  // Add: the small text dialog opens empty, OK waits for text; the window capitalises it.
  driver.Click(1502);
  driver.Look([&](HWND w) { okEnabledWhenEmpty = zbtest::IsEnabled(w, 1); });
  driver.Type(1066, "gamma");
  driver.Click(1);
  // Refused by the window: nothing is added. Cancelled: nothing either.
  driver.Click(1502);
  driver.Type(1066, "refused");
  driver.Click(1);
  driver.Click(1502);
  driver.Type(1066, "dropped");
  driver.Click(2);
  // Modify with nothing selected, then with two, then with one.
  driver.Click(1503);
  SelectItems(driver, {0, 1});
  driver.Click(1503);
  SelectItems(driver, {0});
  driver.Click(1503);
  driver.Look([&](HWND w) { editAtStart = platform::Desktop::ControlText(w, 1066); });
  driver.Type(1066, "delta");
  driver.Click(1);
  // Remove the second and third entries of the sorted list: the third is reported first.
  SelectItems(driver, {1, 2});
  driver.Click(1504);
  std::vector<std::string> shown;
  driver.Look([&](HWND w) { shown = Items(w, 1501); });
  driver.Click(1);

  CWordsDialog dialog;
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_FALSE(driver.ranOut);
  EXPECT_FALSE(okEnabledWhenEmpty);
  EXPECT_EQ("alpha", editAtStart);
  EXPECT_EQ((std::vector<std::string>{"You must select an item before clicking the Modify button.",
                                      "You must select a single item before clicking the Modify button.\n"
                                      "You currently have multiple items selected."}),
            driver.boxes);
  // The sorted list before the removal (reloaded from the member after the change): beta,
  // delta, GAMMA, omega.
  std::vector<std::string> listHooks;
  for (const std::string& line : dialog.log)
    if (line.rfind("List", 0) == 0) listHooks.push_back(line);
  EXPECT_EQ((std::vector<std::string>{"ListAdd 1501 gamma", "ListAdd 1501 refused", "ListRemove 1501 GAMMA",
                                      "ListRemove 1501 delta"}),
            listHooks);
  EXPECT_EQ((std::vector<std::string>{"beta", "omega"}), shown);
  EXPECT_EQ((std::vector<std::string>{"beta", "omega"}), Strings(dialog.m_Words));
}

TEST(CKLVDialogActionsTest, FileButtonFillsItsTargetUnlessCancelled) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kTemplates);
  ASSERT_TRUE(::CreateDirectoryA("C:\\Exports", NULL));
  HANDLE hFile = ::CreateFileA("C:\\Exports\\rules.dat", GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  ASSERT_NE(INVALID_HANDLE_VALUE, hFile);
  ::CloseHandle(hFile);
  zbtest::StepDriver driver;
  driver.Click(1506);
  driver.Click(2);  // the file dialog is cancelled
  std::string afterCancel;
  driver.Look([&](HWND w) { afterCancel = platform::Desktop::ControlText(w, 1507); });
  driver.Click(1506);
  driver.Type(1152, "C:\\Exports\\rules.dat");
  driver.Click(1);
  std::string shown;
  driver.Look([&](HWND w) { shown = platform::Desktop::ControlText(w, 1507); });
  driver.Click(1);
  CWordsDialog dialog;
  EXPECT_EQ(IDOK, dialog.DoModal());
  EXPECT_TRUE(driver.boxes.empty());
  EXPECT_FALSE(driver.ranOut);
  EXPECT_EQ("", afterCancel);
  EXPECT_EQ("C:\\Exports\\rules.dat", shown);
  EXPECT_EQ("C:\\Exports\\rules.dat", std::string(dialog.m_Path));
  std::vector<std::string> chosen;
  for (const std::string& line : dialog.log)
    if (line.rfind("FileChosen", 0) == 0) chosen.push_back(line);
  EXPECT_EQ((std::vector<std::string>{"FileChosen 1506 C:\\Exports\\rules.dat"}), chosen);
}

TEST(CKLVDialogActionsTest, HelpStartsTheRegisteredViewerWithTheQuotedPage) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kTemplates);
  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta",
                       KEY_ALL_ACCESS, TRUE));
  ASSERT_TRUE(key.SetStringValue("Path", "C:\\Program Files\\Kelvanta Zorbel"));
  zbtest::StepDriver driver;
  driver.Click(1505);
  driver.Click(2);
  CWordsDialog dialog;
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  std::vector<platform::ProgramStart> started = platform::StartedPrograms();
  ASSERT_FALSE(started.empty());
  const std::string& command = started.back().command_line;
  EXPECT_NE(std::string::npos, command.find("\"C:\\Program Files\\Kelvanta Zorbel\\ZBHelp\\ZB-MR.htm\"")) << command;
  EXPECT_NE(0u, started.back().pid);
}

TEST(CKLVDialogActionsTest, TilingPutsTheWindowLeftAndTheViewerRight) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kTemplates);
  CWordsDialog dialog;
  ASSERT_TRUE(dialog.CreateModeless());
  CWnd viewer;
  ASSERT_TRUE(viewer.CreateEx(0, "STATIC", "Help", WS_POPUP | WS_VISIBLE, 10, 10, 200, 100, NULL, NULL));
  RECT desktop = {}, before = {}, after = {}, help = {};
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  ::GetWindowRect(dialog.m_hWnd, &before);
  dialog.TileWithWindow(&viewer);
  ::GetWindowRect(dialog.m_hWnd, &after);
  ::GetWindowRect(viewer.m_hWnd, &help);
  const int half = (desktop.right - desktop.left) / 2;
  EXPECT_EQ(half, after.right);
  EXPECT_EQ(before.right - before.left, after.right - after.left);
  EXPECT_EQ(before.top, after.top);
  EXPECT_EQ((RECT{half + 1, 0, desktop.right, desktop.bottom - 40}).left, help.left);
  EXPECT_EQ(0, help.top);
  EXPECT_EQ(desktop.right, help.right);
  EXPECT_EQ(desktop.bottom - 40, help.bottom);
  viewer.DestroyWindow();
  dialog.DestroyWindow();
}

}  // namespace
