// A window declared only by bindings, driven as a user would drive it: filling from the
// members, enabling dependants, the exchange on OK and Cancel, refused OK, unreadable numbers,
// the close hook, and the routing of control events to the window's hooks.
#include <gtest/gtest.h>

#include "platform/win/WinResources.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace {

using zbtest::IsChecked;
using zbtest::IsEnabled;
using zbtest::StepDriver;

// The global hooks are plain functions with no object to write to, so their calls are gathered in
// a global that SetUp clears for each test.
std::vector<std::string> g_hookLog;
void InitHook(CKLVDialog*) { g_hookLog.push_back("init"); }
void CloseHook(CKLVDialog*) { g_hookLog.push_back("close"); }

// Binds most kinds of control on the window itself, without tab pages. The starting values are
// chosen so that each kind shows something recognisable when the window opens.
class CBindingsDlg : public zbtest::CLoggingDialog {
 public:
  CBindingsDlg() : CLoggingDialog(10000) {
    m_strNotes = "first notes";
    m_Items.Add("alpha");
    m_Items.Add("beta");
    // Held twice on purpose: the list box shows it once, and OK then writes back two strings
    // instead of three.
    m_Items.Add("alpha");
    m_strPick = "Green";
    m_When = CTime(2024, 3, 5, 10, 30, 0);
    m_strLabel = "label text";
    m_strCombo = "typed";
  }

  // Must run before DoModal. The fourth argument of a binding names its controller, whose state
  // decides whether the control is enabled.
  void SetupControls() {
    BindControl(BIND_CHECK, 1001, &m_bEnable);
    BindControl(BIND_TEXT, 1002, &m_strNotes, 1001);
    BindControl(BIND_CHECK, 1003, &m_bForced);
    // Turns the rule round for 1004: m_bForced starts at 1, so the box is ticked and 1004 opens
    // disabled.
    SetInvertDependants(1003);
    BindControl(BIND_TEXT, 1004, &m_strForcedValue, 1003);
    BindControl(BIND_RADIO, 1005, &m_nUnit);
    // Each button stands for one value of m_nUnit. It starts at 1, so 1006 opens chosen and with
    // it the dependant 1007 enabled.
    SetRadioValue(1005, 0);
    BindControl(BIND_RADIO, 1006, &m_nUnit);
    SetRadioValue(1006, 1);
    BindControl(BIND_TEXT, 1007, &m_strDays, 1006);
    BindControl(BIND_NUMBER, 1008, &m_nAmount);
    BindControl(BIND_COMBO_INDEX, 1009, &m_nPeriod);
    CStringArray periods;
    periods.Add("Hours");
    periods.Add("Days");
    periods.Add("Weeks");
    SetComboStrings(1009, periods);
    BindControl(BIND_TEXT, 1010, &m_strPeriodNote, 1009);
    // Limits 1010 to index 1, "Days". m_nPeriod starts at 2, so it opens disabled.
    AddEnableIndex(1010, 1);
    BindControl(BIND_LISTBOX, 1011, &m_Items);
    // Here the bound member holds the list's strings, while 1012 below binds only the selected
    // string and gets its strings from SetListStrings.
    BindControl(BIND_LISTBOX_SEL, 1012, &m_strPick);
    CStringArray colours;
    colours.Add("Blue");
    colours.Add("Green");
    colours.Add("Red");
    SetListStrings(1012, colours);
    BindControl(BIND_DATETIME, 1013, &m_When);
    // The value appears in edit control 1014, the spin's buddy, which has no binding of its own.
    // Text typed there reaches m_nCopies through this binding.
    BindControl(BIND_SPIN, 1015, &m_nCopies);
    SetRange(1015, 0, 99);
    BindControl(BIND_COMBO_TEXT, 1016, &m_strCombo);
    BindControl(BIND_TRACKBAR, 1017, &m_nLevel);
    SetRange(1017, 0, 10);
    BindControl(BIND_SCROLLBAR, 1018, &m_nScroll);
    SetScrollRange(1018, 0, 20);
    BindControl(BIND_STATIC, 1019, &m_strLabel);
    BindControl(BIND_BUTTON, 1020, NULL);
  }

  // The first m_nRefuseApply calls refuse OK by returning FALSE, then the base class decides. Each
  // refusal counts down, so with 1 the second OK goes through.
  BOOL OnApply() override {
    log.push_back("apply");
    if (m_nRefuseApply > 0) {
      --m_nRefuseApply;
      return FALSE;
    }
    return CKLVDialog::OnApply();
  }
  void OnButton(int nId) override { log.push_back("Button " + std::to_string(nId)); }
  // Logs the number set for the button with SetRadioValue, so choosing 1005 logs 0.
  int OnRadioChange(int nId, int nValue) override {
    log.push_back("RadioChange " + std::to_string(nId) + " " + std::to_string(nValue));
    return 0;
  }
  int OnSpinChange(int nId, int nValue) override {
    log.push_back("SpinChange " + std::to_string(nId) + " " + std::to_string(nValue));
    return 0;
  }
  // Only 1017 is logged, so a report for another id cannot disturb the exact comparison of the
  // log.
  int OnTrackbarChange(int nId, int nPosition) override {
    if (nId == 1017) log.push_back("TrackbarChange " + std::to_string(nId) + " " + std::to_string(nPosition));
    return 0;
  }
  int OnScrollChange(int nId, int nPosition) override {
    log.push_back("ScrollChange " + std::to_string(nId) + " " + std::to_string(nPosition));
    return 0;
  }

  int m_bEnable = 0;
  CString m_strNotes;
  int m_bForced = 1;
  CString m_strForcedValue = "x";
  int m_nUnit = 1;
  CString m_strDays = "7";
  int m_nAmount = 42;
  int m_nPeriod = 2;
  CString m_strPeriodNote;
  CStringArray m_Items;
  CString m_strPick;
  CTime m_When;
  int m_nCopies = 3;
  CString m_strCombo;
  int m_nLevel = 4;
  int m_nScroll = 5;
  CString m_strLabel;
  // How many of the next OKs OnApply is to refuse.
  int m_nRefuseApply = 0;
};

// LB_GETTEXT takes no buffer size, so the listed strings must fit in 255 characters. The buffer
// starts as an empty string, which is returned if the index does not exist.
std::string ListText(HWND dialog, int id, int index) {
  char buf[256] = "";
  SendDlgItemMessageA(dialog, id, LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buf));
  return buf;
}

class CKLVDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::AddFrameworkTestTemplates();
    g_hookLog.clear();
    // Hooks and icon are static and apply to other dialogs too, so TearDown sets them back to
    // NULL.
    CKLVDialog::SetGlobalHooks(InitHook, CloseHook);
    CKLVDialog::SetDialogIcon(LoadIconA(NULL, MAKEINTRESOURCE(179)));
    dlg.SetupControls();
  }
  void TearDown() override {
    CKLVDialog::SetGlobalHooks(NULL, NULL);
    CKLVDialog::SetDialogIcon(NULL);
  }

  zbtest::ScopedTestRoot root;
  CBindingsDlg dlg;
  StepDriver driver;
};

// Compares each control with its member before the user has done anything, then cancels. The hook
// log at the end shows that a cancelled window also runs both hooks, once each.
TEST_F(CKLVDialogTest, OpensWithTheMembersShownAndTheDependantsEnabledByTheirControllers) {
  driver.Look([&](HWND w) {
    EXPECT_FALSE(IsChecked(w, 1001));
    EXPECT_EQ(platform::Desktop::ControlText(w, 1002), "first notes");
    EXPECT_FALSE(IsEnabled(w, 1002)) << "the check box that controls it is not ticked";
    EXPECT_TRUE(IsChecked(w, 1003));
    EXPECT_FALSE(IsEnabled(w, 1004)) << "inverted: enabled only while the forcing box is not ticked";
    EXPECT_FALSE(IsChecked(w, 1005));
    EXPECT_TRUE(IsChecked(w, 1006));
    EXPECT_TRUE(IsEnabled(w, 1007));
    EXPECT_EQ(platform::Desktop::ControlText(w, 1008), "42");
    EXPECT_EQ(SendDlgItemMessageA(w, 1009, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(IsEnabled(w, 1010)) << "enabled only for the combo box's index 1";
    // The member holds alpha, beta, alpha, so the second alpha is skipped and beta is at index 1.
    ASSERT_EQ(SendDlgItemMessageA(w, 1011, LB_GETCOUNT, 0, 0), 2) << "a string held twice shows once";
    EXPECT_EQ(ListText(w, 1011, 1), "beta");
    // "Green" is the second of the three colours, hence index 1.
    EXPECT_EQ(SendDlgItemMessageA(w, 1012, LB_GETCURSEL, 0, 0), 1);
    SYSTEMTIME st{};
    SendDlgItemMessageA(w, 1013, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st));
    EXPECT_EQ(st.wYear, 2024);
    EXPECT_EQ(st.wDay, 5);
    EXPECT_EQ(platform::Desktop::ControlText(w, 1014), "3") << "the spin shows its value in its buddy";
    EXPECT_EQ(platform::Desktop::ControlText(w, 1016), "typed");
    EXPECT_EQ(SendDlgItemMessageA(w, 1017, TBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(GetScrollPos(GetDlgItem(w, 1018), SB_CTL), 5);
    EXPECT_EQ(platform::Desktop::ControlText(w, 1019), "label text");
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(w, WM_GETICON, ICON_SMALL, 0)), CKLVDialog::GetDialogIcon());
  });
  driver.Click(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(driver.ranOut);
  EXPECT_EQ(g_hookLog, (std::vector<std::string>{"init", "close"}));
}

TEST_F(CKLVDialogTest, DependantsFollowTheUsersClicksAndSelections) {
  driver.Click(1001);
  driver.Look([&](HWND w) { EXPECT_TRUE(IsEnabled(w, 1002)); });
  // The box opens ticked, so this click unticks it, and the inverted rule enables 1004.
  driver.Click(1003);
  driver.Look([&](HWND w) { EXPECT_TRUE(IsEnabled(w, 1004)); });
  driver.Click(1005);
  driver.Look([&](HWND w) { EXPECT_FALSE(IsEnabled(w, 1007)) << "its radio button is no longer the chosen one"; });
  driver.Select(1009, 1);
  driver.Look([&](HWND w) {
    // A combo box's own selection change runs no enable pass; the next one shows the index.
    EXPECT_FALSE(IsEnabled(w, 1010));
  });
  // One click shows two things: it unticks 1001, which disables 1002, and its enable pass picks up
  // the index 1 chosen earlier and enables 1010.
  driver.Click(1001);
  driver.Look([&](HWND w) {
    EXPECT_FALSE(IsEnabled(w, 1002));
    EXPECT_TRUE(IsEnabled(w, 1010));
  });
  driver.Click(IDCANCEL);
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_FALSE(driver.ranOut);
}

// The same steps run on a fresh window for Cancel and then for OK, so any difference in the
// members comes from the button alone.
TEST_F(CKLVDialogTest, OkWritesWhatTheUserChangedAndCancelLeavesTheMembersAlone) {
  for (int ok = 0; ok < 2; ++ok) {
    CBindingsDlg window;
    window.SetupControls();
    StepDriver steps;
    steps.Click(1001);
    steps.Type(1002, "new notes");
    steps.Click(1005);
    // The blanks around the number are accepted, and OK stores -17.
    steps.Type(1008, " -17 ");
    steps.Select(1009, 0);
    steps.Select(1012, 2);
    // Typed into the buddy, not the spin, and read back as m_nCopies = 12.
    steps.Type(1014, "12");
    steps.Type(1016, "edited");
    steps.Then([](HWND w) { return platform::DesktopControls::SetTrackbar(w, 1017, 8); });
    // The scroll bar opens at 5, and one page to the right takes it to 6.
    steps.Then([](HWND w) { return platform::DesktopControls::Scroll(w, 1018, SB_PAGERIGHT); });
    // Fields left out stay zero, which gives 24 December 2025, 8:00. "&& false" makes the step
    // return false after the date has been set.
    steps.Then([](HWND w) {
      SYSTEMTIME st{};
      st.wYear = 2025;
      st.wMonth = 12;
      st.wDay = 24;
      st.wHour = 8;
      return platform::DesktopControls::SetDateTime(w, 1013, st) && false;
    });
    steps.Click(ok ? IDOK : IDCANCEL);
    ASSERT_EQ(window.DoModal(), ok ? IDOK : IDCANCEL);
    if (!ok) {
      EXPECT_EQ(window.m_bEnable, 0);
      EXPECT_EQ(window.m_strNotes, "first notes");
      EXPECT_EQ(window.m_nUnit, 1);
      EXPECT_EQ(window.m_nAmount, 42);
      EXPECT_EQ(window.m_strPick, "Green");
      EXPECT_EQ(window.m_nCopies, 3);
      EXPECT_EQ(window.m_nLevel, 4);
      // After Cancel the starting values are all there is to check; the lines below hold only for
      // OK.
      continue;
    }
    EXPECT_EQ(window.m_bEnable, 1);
    EXPECT_EQ(window.m_strNotes, "new notes");
    EXPECT_EQ(window.m_nUnit, 0);
    EXPECT_EQ(window.m_nAmount, -17);
    EXPECT_EQ(window.m_nPeriod, 0);
    EXPECT_EQ(window.m_strPick, "Red");
    EXPECT_EQ(window.m_Items.GetSize(), 2) << "the list's strings, each once";
    EXPECT_EQ(window.m_When.GetYear(), 2025);
    EXPECT_EQ(window.m_When.GetDay(), 24);
    EXPECT_EQ(window.m_nCopies, 12);
    EXPECT_EQ(window.m_strCombo, "edited");
    EXPECT_EQ(window.m_nLevel, 8);
    EXPECT_EQ(window.m_nScroll, 6) << "a page of 1 to the right";
    EXPECT_EQ(window.m_strLabel, "label text");
  }
}

TEST_F(CKLVDialogTest, RefusedOkKeepsTheWindowOpenAndTheCloseHookWaitsForTheRealEnd) {
  // Makes OnApply refuse the first OK and accept the second, which is why "apply" is logged twice
  // but "close" once.
  dlg.m_nRefuseApply = 1;
  driver.Click(1001);
  driver.Type(1002, "typed before OK");
  driver.Click(IDOK);
  // Between the two OKs the typed text must still be in the control while the member keeps its old
  // value: a refused OK neither writes the members nor reloads the controls from them.
  driver.Look([&](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, 1002), "typed before OK");
    EXPECT_EQ(dlg.m_strNotes, "first notes") << "the members wait for an accepted OK";
    EXPECT_EQ(g_hookLog, (std::vector<std::string>{"init"})) << "the window is still open";
  });
  driver.Click(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_strNotes, "typed before OK");
  EXPECT_EQ(g_hookLog, (std::vector<std::string>{"init", "close"}));
  EXPECT_EQ(std::count(dlg.log.begin(), dlg.log.end(), "apply"), 2);
  EXPECT_EQ(dlg.m_bEnable, 1);
}

// The number is checked before OnApply is called, so the first OK logs no "apply". The focus goes
// to 1008, where the user has to correct the text.
TEST_F(CKLVDialogTest, AnUnreadableNumberIsReportedAndKeepsTheWindowOpenOnItsControl) {
  driver.Type(1008, "12abc");
  driver.Click(IDOK);
  driver.Look([&](HWND w) {
    EXPECT_EQ(GetFocus(), GetDlgItem(w, 1008));
    EXPECT_EQ(std::count(dlg.log.begin(), dlg.log.end(), "apply"), 0);
  });
  driver.Type(1008, "12");
  driver.Click(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // One message in all: the second OK, with "12", raises none.
  EXPECT_EQ(driver.boxes, (std::vector<std::string>{"Please enter an integer."}));
  EXPECT_EQ(dlg.m_nAmount, 12);
  EXPECT_EQ(g_hookLog, (std::vector<std::string>{"init", "close"}));
}

TEST_F(CKLVDialogTest, SpinBuddyIsHeldInsideTheRangeAndAnUnreadableBuddyKeepsTheValue) {
  // The range of 1015 is 0 to 99, so 150 is set back to 99. The hook still gets 150, so its code
  // cannot rely on a value inside the range.
  driver.Type(1014, "150");
  driver.Look([&](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, 1014), "99");
    EXPECT_NE(std::find(dlg.log.begin(), dlg.log.end(), "SpinChange 1015 150"), dlg.log.end())
        << "the hook sees the number typed before it is set back";
  });
  // Nine steps down from the corrected 99 give 90, which shows that the spin's own position was
  // set back along with the text.
  driver.Then([](HWND w) { return platform::DesktopControls::Spin(w, 1015, -9); });
  driver.Look([&](HWND w) { EXPECT_EQ(platform::Desktop::ControlText(w, 1014), "90"); });
  driver.Type(1014, "abc");
  driver.Click(IDOK);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // Neither 99 nor 90 was written either: the member keeps the 3 it had when the window opened.
  EXPECT_EQ(dlg.m_nCopies, 3) << "the buddy held no number, so the value the window had stays";
}

// The log is not cleared after opening, so these cases also require that filling the controls
// calls none of the logging hooks.
TEST_F(CKLVDialogTest, EventsReachTheirHooks) {
  struct Case {
    const char* what;
    zbtest::UserStep step;
    std::vector<std::string> expected;
  };
  // The scroll bar runs from 0 to 20 and opens at 5, so one line right gives 6, the thumb 15 and
  // the far end 20. Trackbar and scroll bar steps log their hook twice, and a radio button logs
  // its value change before its click.
  const std::vector<Case> cases = {
      {"check box", [](HWND w) { return platform::Desktop::Click(w, 1001); }, {"CheckBox 1001"}},
      {"radio button", [](HWND w) { return platform::Desktop::Click(w, 1005); }, {"RadioChange 1005 0", "Radio 1005"}},
      {"push button", [](HWND w) { return platform::Desktop::Click(w, 1020); }, {"Button 1020"}},
      {"edit", [](HWND w) { return platform::Desktop::SetText(w, 1007, "x") && false; }, {"EditChange 1007"}},
      {"combo box", [](HWND w) { return platform::Desktop::Select(w, 1009, 1); }, {"SelChange 1009", "ComboSelChange 1009 1"}},
      {"trackbar", [](HWND w) { return platform::DesktopControls::SetTrackbar(w, 1017, 7); }, {"TrackbarChange 1017 7", "TrackbarChange 1017 7"}},
      {"scroll bar", [](HWND w) { return platform::DesktopControls::Scroll(w, 1018, SB_LINERIGHT); },
       {"ScrollChange 1018 6", "ScrollChange 1018 6"}},
      {"scroll bar thumb", [](HWND w) { return platform::DesktopControls::Scroll(w, 1018, SB_THUMBPOSITION, 15); },
       {"ScrollChange 1018 15", "ScrollChange 1018 15"}},
      {"scroll bar to the end", [](HWND w) { return platform::DesktopControls::Scroll(w, 1018, SB_RIGHT); },
       {"ScrollChange 1018 20", "ScrollChange 1018 20"}},
  };
  for (const Case& c : cases) {
    CBindingsDlg window;
    window.SetupControls();
    StepDriver steps;
    steps.Then(c.step);
    steps.Click(IDCANCEL);
    ASSERT_EQ(window.DoModal(), IDCANCEL) << c.what;
    // A push button reloads the controls afterwards, so the edits report their texts again.
    ASSERT_GE(window.log.size(), c.expected.size()) << c.what;
    // Compares only the first lines of the log. The size check before it makes sure that begin()
    // plus that count stays within the log.
    EXPECT_EQ(std::vector<std::string>(window.log.begin(), window.log.begin() + long(c.expected.size())), c.expected)
        << c.what;
    // For the other cases the size must match too, so an event too many fails them.
    if (std::string(c.what) != "push button") {
      EXPECT_EQ(window.log.size(), c.expected.size()) << c.what;
    }
  }
}

// The text goes into control 1121 and the title into the caption. No CKLVDialog object is declared
// here: CStatusMessage opens the dialog itself and returns the id of the button that was clicked.
TEST_F(CKLVDialogTest, TextInADialogOfTheSystemsDesignEndsWithTheChosenButton) {
  driver.Look([&](HWND w) {
    EXPECT_EQ(platform::Desktop::ControlText(w, 1121), "The domain \"x\" does not appear to be a valid domain.");
    char caption[64] = "";
    GetWindowTextA(w, caption, sizeof caption);
    EXPECT_STREQ(caption, "Import");
  });
  driver.Click(3);
  CStatusMessage status;
  status.SetText("The domain \"x\" does not appear to be a valid domain.");
  EXPECT_EQ(status.ShowInDialog(NULL, 251, 3, 1121, "Import"), 3);
  StepDriver abort;
  // Button 2 is IDCANCEL, and its id comes back in the same way as the 3 above.
  abort.Click(2);
  EXPECT_EQ(status.ShowInDialog(NULL, 251, 3, 1121, "Import"), IDCANCEL);
}

}  // namespace
