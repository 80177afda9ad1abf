// How a framework window ends and is placed: the close hook on every real end, the close
// button, the close box, centring; the folder actions for bindings of no window; the busy
// cursor; the framework's own templates; and the edge cases of single declarations.
#include <gtest/gtest.h>

#include "platform/win/WinResources.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace {

using zbtest::CLoggingDialog;
using zbtest::IsChecked;
using zbtest::IsEnabled;
using zbtest::StepDriver;

int g_closed = 0;
void CountClose(CKLVDialog*) { ++g_closed; }

class CKLVDialogEndingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::AddFrameworkTestTemplates();
    g_closed = 0;
    CKLVDialog::SetGlobalHooks(NULL, CountClose);
  }
  void TearDown() override {
    CKLVDialog::SetGlobalHooks(NULL, NULL);
    CKLVDialog::SetFolderPickers(NULL, NULL);
  }

  zbtest::ScopedTestRoot root;
};

TEST_F(CKLVDialogEndingTest, EveryWayOfEndingRunsTheCloseHookOnce) {
  struct Case {
    const char* what;
    int commit;
    zbtest::UserStep end;
    INT_PTR result;
    const char* notes;
  };
  const std::vector<Case> cases = {
      {"close box", 0, [](HWND w) { return platform::Desktop::CloseBox(w); }, IDCANCEL, "kept"},
      {"Escape", 0, [](HWND w) { return platform::Desktop::PressEscape(w); }, IDCANCEL, "kept"},
      {"Enter", 0, [](HWND w) { return platform::Desktop::PressEnter(w); }, IDOK, "typed"},
      {"close button without commit", 0, [](HWND w) { return platform::Desktop::Click(w, 1020); }, 1020, "kept"},
      {"close button with commit", 1, [](HWND w) { return platform::Desktop::Click(w, 1020); }, 1020, "typed"},
  };
  for (const Case& c : cases) {
    g_closed = 0;
    CLoggingDialog window(10000);
    CString notes = "kept";
    window.BindControl(BIND_TEXT, 1002, &notes);
    window.BindControl(BIND_BUTTON, 1020, NULL);
    window.SetCloseButton(1020, c.commit);
    StepDriver steps;
    steps.Type(1002, "typed");
    steps.Then(c.end);
    EXPECT_EQ(window.DoModal(), c.result) << c.what;
    EXPECT_EQ(g_closed, 1) << c.what;
    EXPECT_EQ(notes, c.notes) << c.what;
  }
}

TEST_F(CKLVDialogEndingTest, CentringStaysOnScreenAndFallsBackToTheDesktop) {
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  HWND small = CreateWindowExA(0, "STATIC", "", WS_POPUP, 10, 10, 40, 30, NULL, NULL, NULL, NULL);
  HWND gone = CreateWindowExA(0, "STATIC", "", WS_POPUP, 300, 300, 40, 30, NULL, NULL, NULL, NULL);
  CWnd smallWnd(small), goneWnd(gone);
  DestroyWindow(gone);
  struct {
    CWnd* over;
    bool onDesktop;
  } cases[] = {{&smallWnd, false}, {&goneWnd, true}};
  for (auto& c : cases) {
    CLoggingDialog window(10000);
    window.m_pCenterOver = c.over;
    StepDriver steps;
    steps.Look([&](HWND w) {
      RECT r;
      GetWindowRect(w, &r);
      if (c.onDesktop) {
        EXPECT_EQ(r.left, desktop.left + ((desktop.right - desktop.left) - (r.right - r.left)) / 2);
      } else {
        EXPECT_EQ(r.left, 0) << "a dialog larger than the window is held at the screen's edge";
        EXPECT_EQ(r.top, 0);
      }
      EXPECT_TRUE(GetWindowLongPtrA(w, GWL_EXSTYLE) & WS_EX_APPWINDOW);
    });
    steps.Click(IDCANCEL);
    window.DoModal();
  }
  DestroyWindow(small);
}

// A binding built on its own, as the rule editors hand one over, is its own target.
INT_PTR PickFolder(CWnd*, const CString&, int, CString& path) {
  path = path + "\\Chosen";
  return IDOK;
}
INT_PTR PickMailFolder(CWnd*, const CString&, CMapiSession*, int, CMapPtrToPtr*, CBinaryValue& entryId,
                       CString& displayPath) {
  entryId.FromHex("0a0b");
  displayPath = "Mailbox\\Inbox\\Old";
  return IDOK;
}

TEST_F(CKLVDialogEndingTest, FolderActionsWorkOnABindingOfNoWindow) {
  CKLVDialog::SetFolderPickers(PickFolder, PickMailFolder);
  CKLVDialog owner(10000, NULL);
  CControlBinding standalone;
  standalone.m_nTargetId = 1002;
  standalone.m_TextShadow = "C:\\Data";
  owner.BrowseForDirectory(&standalone, "Choose");
  EXPECT_EQ(standalone.m_TextShadow, "C:\\Data\\Chosen");
  owner.ChooseMailFolder(&standalone, "Choose");
  EXPECT_EQ(standalone.m_FolderShadow.ToHex(), "0a0b");
  EXPECT_EQ(standalone.m_TextShadow, "Mailbox\\Inbox\\Old");

  // A declared button whose target the window does not know does nothing.
  owner.BindControl(BIND_BUTTON, 1020, NULL);
  CControlBinding* declared = owner.FindBinding(1020);
  declared->m_nTargetId = 4444;
  declared->m_TextShadow = "unchanged";
  owner.BrowseForDirectory(declared, "");
  EXPECT_EQ(declared->m_TextShadow, "unchanged");
}

class CBusyDlg : public CLoggingDialog {
 public:
  CBusyDlg() : CLoggingDialog(10000) { BindControl(BIND_BUTTON, 1020, NULL); }
  void OnButton(int) override {
    busyCursor = GetCursor();
    windowEnabled = ::IsWindowEnabled(m_hWnd);
  }
  HCURSOR busyCursor = NULL;
  BOOL windowEnabled = TRUE;
};

TEST_F(CKLVDialogEndingTest, TheWindowIsDisabledAndShowsTheBusyCursorWhileAHookRuns) {
  CKLVDialog::SetBusyCursor(135);
  CBusyDlg window;
  StepDriver steps;
  HCURSOR afterwards = NULL;
  steps.Click(1020);
  steps.Look([&](HWND w) {
    EXPECT_TRUE(IsWindowEnabled(w));
    afterwards = GetCursor();
  });
  steps.Click(IDCANCEL);
  window.DoModal();
  CKLVDialog::SetBusyCursor(0);
  EXPECT_EQ(afterwards, LoadCursorA(NULL, IDC_ARROW));  // the work ended: the busy cursor is gone
  EXPECT_EQ(window.busyCursor, LoadCursorA(NULL, MAKEINTRESOURCE(135)));
  EXPECT_FALSE(window.windowEnabled);
}

TEST_F(CKLVDialogEndingTest, TheFrameworksOwnTemplatesOpen) {
  struct {
    int templateId;
    std::vector<int> controls;
  } cases[] = {{149, {1065, 1066, 1, 2}},
               {166, {1119, 1120, 1121, 1122, 1123, 1124}},
               {186, {1119, 1120, 1121, 1122, 1123}},
               {251, {1121, 1, 2, 3}}};
  for (auto& c : cases) {
    CKLVDialog window(UINT(c.templateId), NULL);
    StepDriver steps;
    steps.Look([&](HWND w) {
      for (int id : c.controls) EXPECT_NE(GetDlgItem(w, id), nullptr) << c.templateId << " control " << id;
    });
    steps.Click(IDCANCEL);
    EXPECT_EQ(window.DoModal(), IDCANCEL) << c.templateId;
  }
}

TEST_F(CKLVDialogEndingTest, SingleDeclarationsBehaveAtTheirEdges) {
  struct Case {
    const char* what;
    std::function<void(CLoggingDialog&)> declare;
    std::function<void(HWND, CLoggingDialog&)> look;
  };
  static CString pick;
  static int unit;
  static int ticked;
  static CTime when;
  static int period;
  static CKLVListBoxHotSpots* hotSpots;
  const std::vector<Case> cases = {
      {"a selected string no entry has",
       [](CLoggingDialog& d) {
         pick = "Purple";
         d.BindControl(BIND_LISTBOX_SEL, 1012, &pick);
         CStringArray colours;
         colours.Add("Blue");
         colours.Add("Green");
         d.SetListStrings(1012, colours);
       },
       [](HWND w, CLoggingDialog&) {
         EXPECT_EQ(SendDlgItemMessageA(w, 1012, LB_GETCURSEL, 0, 0), 0);
         SendDlgItemMessageA(w, 1012, LB_SETCURSEL, WPARAM(-1), 0);
       }},
      {"a radio value no button has",
       [](CLoggingDialog& d) {
         unit = 9;
         d.BindControl(BIND_RADIO, 1005, &unit);
         d.SetRadioValue(1005, 0);
         d.BindControl(BIND_RADIO, 1006, &unit);
         d.SetRadioValue(1006, 1);
         d.BindControl(BIND_TEXT, 1007, NULL, 1005);
         d.BindControl(BIND_TEXT, 1010, NULL, 1006);
       },
       [](HWND w, CLoggingDialog&) {
         EXPECT_FALSE(IsChecked(w, 1005) || IsChecked(w, 1006));
         EXPECT_FALSE(IsEnabled(w, 1007) || IsEnabled(w, 1010));
       }},
      {"a ticked check box that is itself disabled",
       [](CLoggingDialog& d) {
         ticked = 1;
         d.BindControl(BIND_CHECK, 1001, &ticked, 0, 0, 0, 1);
         d.BindControl(BIND_TEXT, 1002, NULL, 1001);
       },
       [](HWND w, CLoggingDialog&) {
         EXPECT_TRUE(IsChecked(w, 1001));
         EXPECT_FALSE(IsEnabled(w, 1002));
       }},
      {"a combo box without enable indexes, inverted",
       [](CLoggingDialog& d) {
         d.BindControl(BIND_COMBO_INDEX, 1009, &period);
         d.SetInvertDependants(1009);
         d.BindControl(BIND_TEXT, 1010, NULL, 1009);
       },
       [](HWND w, CLoggingDialog&) { EXPECT_TRUE(IsEnabled(w, 1010)); }},
      {"a date without a range, and a hidden control",
       [](CLoggingDialog& d) {
         when = CTime(2023, 1, 2, 3, 4, 5);
         d.BindControl(BIND_DATETIME, 1013, &when);
         d.BindControl(BIND_STATIC, 1019, NULL);
         d.SetControlVisible(1019, 0);
       },
       [](HWND w, CLoggingDialog&) {
         SYSTEMTIME range[2];
         EXPECT_EQ(SendDlgItemMessageA(w, 1013, DTM_GETRANGE, 0, reinterpret_cast<LPARAM>(range)), 0);
         EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, 1019)));
       }},
      {"a hot-spot list box",
       [](CLoggingDialog& d) { d.BindControl(BIND_HOTSPOTS, 1011, &hotSpots); },
       [](HWND w, CLoggingDialog& d) {
         EXPECT_EQ(hotSpots, &d.m_HotSpots);
         EXPECT_EQ(d.m_HotSpots.m_hWnd, GetDlgItem(w, 1011));
         EXPECT_EQ(d.m_HotSpots.m_nControlId, 1011);
       }},
      {"an edit with a maximum length",
       [](CLoggingDialog& d) {
         d.BindControl(BIND_TEXT, 1002, NULL);
         d.SetMaxLength(1002, 5);
         d.BindControl(BIND_TEXT, 1004, NULL, 1002);
       },
       [](HWND w, CLoggingDialog&) {
         SetFocus(GetDlgItem(w, 1002));
         platform::Desktop::SetText(w, 1002, "abcdefgh");
         EXPECT_EQ(platform::Desktop::ControlText(w, 1002), "abcde") << "cut to the maximum";
         EXPECT_NE(GetFocus(), GetDlgItem(w, 1002)) << "at the maximum the focus moves on";
         EXPECT_TRUE(IsEnabled(w, 1004));
         platform::Desktop::SetText(w, 1002, "");
         EXPECT_TRUE(IsEnabled(w, 1004)) << "a text below the maximum ends the handling early";
       }},
      {"two bindings of one control",
       [](CLoggingDialog& d) {
         d.BindControl(BIND_TEXT, 1002, NULL);
         d.BindControl(BIND_TEXT, 1002, NULL);
         d.SetControlText(1002, "first");
       },
       [](HWND, CLoggingDialog& d) {
         EXPECT_EQ(d.m_Bindings[0].m_TextShadow, "first");
         EXPECT_EQ(d.m_Bindings[1].m_TextShadow, "") << "setters reach the first";
         EXPECT_EQ(d.FindBinding(1002), d.m_Bindings.GetAt(0));
         EXPECT_EQ(d.FindBindingOfKind(1002, BIND_CHECK), nullptr);
       }},
  };
  for (const Case& c : cases) {
    CLoggingDialog window(10000);
    c.declare(window);
    StepDriver steps;
    steps.Look([&](HWND w) { c.look(w, window); });
    steps.Click(IDOK);
    EXPECT_EQ(window.DoModal(), IDOK) << c.what;
  }
  EXPECT_EQ(pick, "") << "nothing selected at OK leaves the string empty";
  EXPECT_EQ(unit, 9) << "no button of the group was chosen";
}

}  // namespace
