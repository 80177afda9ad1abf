// Tab pages rebuilt from their stored bindings as the user switches them, and the routing of
// page events, list-view and tree-view notifications to the window's hooks.
#include <gtest/gtest.h>

#include <set>

#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace {

using zbtest::IsChecked;
using zbtest::IsEnabled;
using zbtest::StepDriver;

// The constructor only fills m_List. SetupControls has to run before DoModal, because the tab
// control, its two pages and the bindings are declared there.
class CTabsDlg : public zbtest::CLoggingDialog {
 public:
  CTabsDlg() : CLoggingDialog(10001) {
    m_List.Add("one");
    m_List.Add("two");
  }

  // The tab control comes first, then its pages, then the bindings, since a binding is matched by
  // its last two arguments: the tab control's id and the zero-based page. The fourth argument
  // names the control that enables this one, so 1203 depends on 1202.
  void SetupControls() {
    AddTabControl(1100);
    AddTabPage(1100, "General", 10002);
    AddTabPage(1100, "Other", 10003);
    BindControl(BIND_TEXT, 1201, &m_strName, 0, 1100, 0);
    BindControl(BIND_CHECK, 1202, &m_bUse, 0, 1100, 0);
    BindControl(BIND_TEXT, 1203, &m_strUseValue, 1202, 1100, 0);
    // Both radio buttons share m_nMode, and SetRadioValue gives each the number it stands for. The
    // starting value 5 ticks 1204, and choosing 1205 makes it 6.
    BindControl(BIND_RADIO, 1204, &m_nMode, 0, 1100, 0);
    SetRadioValue(1204, 5, 1100, 0);
    BindControl(BIND_RADIO, 1205, &m_nMode, 0, 1100, 0);
    SetRadioValue(1205, 6, 1100, 0);
    BindControl(BIND_LISTBOX, 1206, &m_List, 0, 1100, 0);
    BindControl(BIND_BUTTON, 1207, NULL, 0, 1100, 0);
    BindControl(BIND_TEXT, 1301, &m_strOther, 0, 1100, 1);
    // An index binding refers to the strings set below, so m_nChoice = 1 shows "Second".
    BindControl(BIND_COMBO_INDEX, 1302, &m_nChoice, 0, 1100, 1);
    CStringArray choices;
    choices.Add("First");
    choices.Add("Second");
    SetComboStrings(1302, choices, 1100, 1);
    // Declared for a page that does not exist: dropped.
    BindControl(BIND_TEXT, 1201, &m_strName, 0, 1100, 7);
  }

  // The page's window is replaced on a switch, so callers ask for the handle again in each step
  // instead of keeping it. The result is NULL when the tab control is not declared or has no open
  // page.
  HWND Page() {
    CTabInfo* pTab = FindTab(1100);
    return pTab && pTab->m_pOpenPage ? pTab->m_pOpenPage->m_hWnd : NULL;
  }

  // Runs for a push button on a page. The string goes into the binding's shadow list and not into
  // m_List, so the member keeps its two strings until OK. The binding is looked up on the open
  // page and may be missing when another page is shown.
  void OnButton(int nId) override {
    log.push_back("Button " + std::to_string(nId));
    // As the add-string action does: the page's binding gets the string, the reload shows it.
    if (CControlBinding* b = FindTab(1100)->m_pOpenPage->FindBinding(1206)) b->m_StringsShadow.Add("three");
  }
  // A set holds each template id once, however often a page exchanges its data, so tests can
  // compare which pages took part without counting exchanges.
  void OnDataExchange(CDataExchange*, int bPage, int nTemplateId, CKLVDialog*) override {
    if (bPage) exchangedPages.insert(nTemplateId);
  }

  CString m_strName = "name";
  int m_bUse = 0;
  CString m_strUseValue;
  int m_nMode = 5;
  CStringArray m_List;
  CString m_strOther = "other";
  int m_nChoice = 1;
  std::set<int> exchangedPages;
};

class CKLVDialogPagesTest : public ::testing::Test {
 protected:
  // The members are constructed before SetUp runs, so dlg exists here, but its templates must be
  // registered before a test calls DoModal.
  void SetUp() override {
    zbtest::AddFrameworkTestTemplates();
    dlg.SetupControls();
  }
  // Steps on the open page.
  void OnPage(std::function<bool(HWND)> step) {
    // dlg.Page() is evaluated when the step runs. Asked for at queueing time it would be NULL, as
    // no page is open before DoModal.
    driver.Then([this, step](HWND) { return step(dlg.Page()); });
  }
  void SwitchTo(int page) {
    driver.Then([page](HWND w) { return platform::DesktopControls::SelectTab(w, 1100, page); });
  }

  // Declared first, so it is constructed before the window and the driver and destroyed after
  // them.
  zbtest::ScopedTestRoot root;
  CTabsDlg dlg;
  StepDriver driver;
};

// Each pass uses a fresh window, Cancel first and OK second, because the members changed by one
// pass would spoil the starting values of the next.
TEST_F(CKLVDialogPagesTest, PageValuesSurviveSwitchingAndReachTheMembersOnlyOnOk) {
  for (int ok = 0; ok < 2; ++ok) {
    CTabsDlg window;
    window.SetupControls();
    StepDriver steps;
    steps.Look([&](HWND w) {
      EXPECT_EQ(SendDlgItemMessageA(w, 1100, TCM_GETITEMCOUNT, 0, 0), 2);
      EXPECT_EQ(platform::Desktop::ControlText(window.Page(), 1201), "name");
      // The seven are 1201 to 1207. The bindings 1301 and 1302 belong to page 1 and are counted
      // there.
      EXPECT_EQ(window.FindPage(1100, 0)->m_Bindings.GetSize(), 7) << "the binding for page 7 was dropped";
    });
    // The text is set first, then "&& false" makes the step return false whatever SetText
    // reported.
    steps.Then([&](HWND) { return platform::Desktop::SetText(window.Page(), 1201, "typed") && false; });
    steps.Then([](HWND w) { return platform::DesktopControls::SelectTab(w, 1100, 1); });
    steps.Look([&](HWND w) {
      // After the switch only the second page's controls can be found through the window. The page
      // itself is a child of the tab control, not of the dialog.
      EXPECT_EQ(window.FindDlgItem(1201), nullptr);
      EXPECT_NE(window.FindDlgItem(1301), nullptr);
      EXPECT_EQ(GetParent(window.Page()), GetDlgItem(w, 1100));
    });
    steps.Then([&](HWND) { return platform::Desktop::SetText(window.Page(), 1301, "changed") && false; });
    steps.Then([](HWND w) { return platform::DesktopControls::SelectTab(w, 1100, 0); });
    // The page was rebuilt in between, so "typed" can only come from its stored binding; m_strName
    // still holds "name" at this point.
    steps.Look([&](HWND) { EXPECT_EQ(platform::Desktop::ControlText(window.Page(), 1201), "typed"); });
    steps.Click(ok ? IDOK : IDCANCEL);
    ASSERT_EQ(window.DoModal(), ok ? IDOK : IDCANCEL);
    // On OK both pages are written, also the second one, which is closed by then: "changed" was
    // kept in its binding when the user left it.
    EXPECT_EQ(window.m_strName, ok ? "typed" : "name");
    EXPECT_EQ(window.m_strOther, ok ? "changed" : "other");
    EXPECT_EQ(window.Page(), nullptr) << "the pages are closed when the window ends";
  }
}

// The second page is not opened here, so OK has to leave "other" and index 1 as they were and must
// not write blanks from controls that were never created.
TEST_F(CKLVDialogPagesTest, APageNeverVisitedKeepsItsMembersAndAddedStringsWaitForOk) {
  // The click reaches OnButton, which adds "three" to the stored strings. The reload that follows
  // brings the list box from 2 entries to 3.
  OnPage([](HWND page) { return platform::Desktop::Click(page, 1207); });
  OnPage([](HWND page) {
    EXPECT_EQ(SendDlgItemMessageA(page, 1206, LB_GETCOUNT, 0, 0), 3);
    return false;
  });
  driver.Look([&](HWND) { EXPECT_EQ(dlg.m_List.GetSize(), 2) << "not before OK"; });
  driver.Click(IDOK);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_strOther, "other");
  EXPECT_EQ(dlg.m_nChoice, 1);
  ASSERT_EQ(dlg.m_List.GetSize(), 3);
  EXPECT_EQ(dlg.m_List[2], "three");
}

// m_nMode starts at 5. The click on 1205 has to be stored as 6 when page 0 closes, so that the
// rebuilt page ticks 1205 and not 1204.
TEST_F(CKLVDialogPagesTest, ARadioGroupOnAPageKeepsItsChoiceAcrossSwitches) {
  OnPage([](HWND page) { return platform::Desktop::Click(page, 1205); });
  SwitchTo(1);
  SwitchTo(0);
  OnPage([](HWND page) {
    EXPECT_TRUE(IsChecked(page, 1205));
    EXPECT_FALSE(IsChecked(page, 1204));
    return false;
  });
  driver.Click(IDOK);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nMode, 6);
}

TEST_F(CKLVDialogPagesTest, PageEventsReachTheWindowsHooks) {
  // The expected lines are compared with the whole log of the step, so an extra event fails a case
  // as well as a missing one. An empty list means that the window's hooks must hear nothing.
  struct Case {
    const char* what;
    std::function<bool(CTabsDlg&)> step;
    std::vector<std::string> expected;
  };
  // Builds a step from a control id. The page is looked up when the step runs, since the window is
  // not open while the table is being filled.
  auto click = [](int id) { return [id](CTabsDlg& d) { return platform::Desktop::Click(d.Page(), id); }; };
  const std::vector<Case> cases = {
      {"check box", click(1202), {"CheckBox 1202"}},
      {"radio button", click(1205), {"Radio 1205"}},
      {"push button", click(1207), {"Button 1207"}},
      {"OK of the page's template", click(IDOK), {}},
      // A page's edit changes its own dependants; the window's edit hook hears only its own edits.
      {"edit", [](CTabsDlg& d) { return platform::Desktop::SetText(d.Page(), 1201, "x") && false; }, {}},
      {"second page shown",
       [](CTabsDlg& d) { return platform::DesktopControls::SelectTab(d.m_hWnd, 1100, 1); },
       {"SelChange 1302", "ComboSelChange 1302 1"}},
  };
  for (const Case& c : cases) {
    CTabsDlg window;
    window.SetupControls();
    StepDriver steps;
    // Drops whatever was logged while the window opened, so that only the step's own events are
    // compared.
    steps.Look([&](HWND) { window.log.clear(); });
    steps.Then([&](HWND) { return c.step(window); });
    steps.Look([&](HWND) {
      // 1203 names 1202 as its controller and m_bUse starts at 0, so it is this click that enables
      // it.
      if (std::string(c.what) == "check box") {
        EXPECT_TRUE(IsEnabled(window.Page(), 1203)) << "the page updates its own dependants";
      }
    });
    steps.Click(IDCANCEL);
    // This is the real check of the IDOK case: had the click on the page ended the window, the
    // result would not be IDCANCEL.
    ASSERT_EQ(window.DoModal(), IDCANCEL) << c.what << " left the window open";
    EXPECT_EQ(window.log, c.expected) << c.what;
  }
}

TEST_F(CKLVDialogPagesTest, PageExchangesReachTheOwnersHookAndAMissingPageShowsNone) {
  driver.Look([&](HWND) {
    // Only the first page has been opened, so 10003 is not in the set yet.
    EXPECT_EQ(dlg.exchangedPages, (std::set<int>{10002}));
    // Index 5 is past the two declared pages. The open page is closed and none replaces it, and
    // the window can still be ended with Cancel.
    dlg.SetActivePage(1100, 5);
    EXPECT_EQ(dlg.Page(), nullptr);
  });
  driver.Click(IDCANCEL);
  ASSERT_EQ(dlg.DoModal(), IDCANCEL);
}

// Replaces the logging hook by one that switches pages. The page holding the clicked button is
// thus closed while that click is still being handled, so the framework must not use the page
// after the hook returns.
class CSwitchingDlg : public CTabsDlg {
 public:
  void OnButton(int) override { SetActivePage(1100, 1); }
};

TEST_F(CKLVDialogPagesTest, APageButtonMaySwitchToAnotherPage) {
  CSwitchingDlg window;
  window.SetupControls();
  StepDriver steps;
  steps.Then([&](HWND) { return platform::Desktop::Click(window.Page(), 1207); });
  steps.Look([&](HWND) { EXPECT_NE(GetDlgItem(window.Page(), 1301), nullptr); });
  // The tab control still shows the first tab: the window switched the page, not the tab.
  steps.Then([](HWND w) { return platform::DesktopControls::SelectTab(w, 1100, 1); });
  // With tab 1 selected by the step before, going to tab 0 is a real change of selection and
  // brings the first page back.
  steps.Then([](HWND w) { return platform::DesktopControls::SelectTab(w, 1100, 0); });
  steps.Look([&](HWND) { EXPECT_NE(GetDlgItem(window.Page(), 1201), nullptr); });
  steps.Click(IDOK);
  EXPECT_EQ(window.DoModal(), IDOK);
}

TEST_F(CKLVDialogPagesTest, ATabControlWithoutPagesShowsNothing) {
  zbtest::CLoggingDialog window(10001);
  window.AddTabControl(1100);
  // No tab control 4242 was declared, so the page is ignored and no tab control is created for it.
  window.AddTabPage(4242, "Nowhere", 10002);
  EXPECT_EQ(window.FindTab(4242), nullptr);
  StepDriver steps;
  steps.Look([&](HWND w) {
    EXPECT_EQ(SendDlgItemMessageA(w, 1100, TCM_GETITEMCOUNT, 0, 0), 0);
    // A declared tab control may have no open page, so users of m_pOpenPage have to allow for
    // NULL, as CTabsDlg::Page does.
    EXPECT_EQ(window.FindTab(1100)->m_pOpenPage, nullptr);
  });
  steps.Click(IDCANCEL);
  EXPECT_EQ(window.DoModal(), IDCANCEL);
}

// Answers in place of a folder dialog. The path is both input and result: it arrives with the
// target's text, so "other" becomes "other\Chosen", and IDOK reports that a folder was chosen.
INT_PTR PickFolder(CWnd*, const CString&, int, CString& path) {
  path = path + "\\Chosen";
  return IDOK;
}

TEST_F(CKLVDialogPagesTest, AFolderButtonOnAPageFillsItsTargetThere) {
  // The pickers are static, so they stay in force for other windows until they are replaced.
  CKLVDialog::SetFolderPickers(PickFolder, NULL);
  // Button and target are both on page 1. The binding must be added before DoModal, and the page
  // has to be shown before the button can be clicked.
  dlg.BindControl(BIND_BUTTON, 1303, NULL, 0, 1100, 1);
  dlg.FindBinding(1303, 1100, 1)->m_nAction = ACTION_BROWSE_DIR;
  dlg.FindBinding(1303, 1100, 1)->m_nTargetId = 1301;
  SwitchTo(1);
  OnPage([](HWND page) { return platform::Desktop::Click(page, 1303); });
  OnPage([](HWND page) {
    EXPECT_EQ(platform::Desktop::ControlText(page, 1301), "other\\Chosen");
    return false;
  });
  driver.Click(IDOK);
  ASSERT_EQ(dlg.DoModal(), IDOK);
  CKLVDialog::SetFolderPickers(NULL, NULL);
  EXPECT_EQ(dlg.m_strOther, "other\\Chosen");
  EXPECT_EQ(std::count(dlg.log.begin(), dlg.log.end(), "Button 1303"), 0) << "an action's click stays with the action";
}

// ---- List and tree views -------------------------------------------------------------------------

class CListsDlg : public CKLVDialog {
 public:
  // The list and tree views have no member bound (NULL); their contents come from the fill hooks.
  // Button 1032 names list 1030 as its controller and is enabled by a selected row.
  CListsDlg() : CKLVDialog(10004, NULL) {
    BindControl(BIND_LISTVIEW, 1030, NULL);
    BindControl(BIND_TREEVIEW, 1031, NULL);
    BindControl(BIND_BUTTON, 1032, NULL, 1030);
  }

  // Turns item data back into a row number: &m_Rows[2] gives "2", a null pointer "none" and any
  // other pointer "?", so a wrong pointer shows up in the log.
  std::string Name(void* pData) {
    for (int i = 0; i < 3; ++i)
      if (pData == &m_Rows[i]) return std::to_string(i);
    return pData ? "?" : "none";
  }

  void OnFillListCtrl(int nId, CKLVListCtrl* pList) override {
    log.push_back("FillList " + std::to_string(nId));
    CListCtrl* pCtrl = pList->GetListCtrl();
    pCtrl->InsertColumn(0, "Name");
    pCtrl->InsertColumn(1, "Size");
    for (int i = 0; i < 3; ++i) {
      pCtrl->InsertItem(i, ("row " + std::to_string(i)).c_str());
      // Each row carries the address of its element in m_Rows. The data is set before a row is
      // selected, and it stays valid as long as the window object lives.
      pList->SetItemData(i, &m_Rows[i]);
    }
    // Row 0 starts selected, which enables button 1032 and means that a later click on another row
    // first takes the selection from row 0.
    pCtrl->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  }
  void OnFillTreeCtrl(int nId, CKLVTreeCtrl* pTree) override {
    log.push_back("FillTree " + std::to_string(nId));
    // Inbox gets a child and is left collapsed, so selecting "Old" has to expand it first.
    HTREEITEM inbox = pTree->GetTreeCtrl()->InsertItem("Inbox");
    pTree->GetTreeCtrl()->InsertItem("Old", inbox);
    pTree->GetTreeCtrl()->InsertItem("Sent");
  }
  // Called once for each row whose state changes, so moving the selection from row 0 to row 2 logs
  // two lines.
  void OnListItemChanged(int nId, CKLVListCtrl*, void* pData) override {
    log.push_back("ItemChanged " + std::to_string(nId) + " " + Name(pData));
  }
  // iSubItem is the zero-based column, so the "Size" header logs 1.
  void OnListColumnClick(int nId, CKLVListCtrl* pList, NMLISTVIEW* pNotify) override {
    log.push_back("ColumnClick " + std::to_string(nId) + " " + std::to_string(pNotify->iSubItem));
    // Changes the window makes inside a list hook are not reported back to it.
    pList->GetListCtrl()->SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
  }
  // Both tree notifications compared in the tests carry an NMTREEVIEW with the item in itemNew,
  // which makes the cast valid for them. Any code other than TVN_SELCHANGED is logged as
  // "expanding".
  void OnTreeCtrlNotify(int nId, CKLVTreeCtrl* pTree, NMHDR* pNotify) override {
    std::string what = pNotify->code == TVN_SELCHANGED ? "selected" : "expanding";
    HTREEITEM item = reinterpret_cast<NMTREEVIEW*>(pNotify)->itemNew.hItem;
    log.push_back("Tree " + std::to_string(nId) + " " + what + " " + std::string(pTree->GetTreeCtrl()->GetItemText(item)));
  }

  int m_Rows[3] = {0, 0, 0};
  std::vector<std::string> log;
};

TEST_F(CKLVDialogPagesTest, ListAndTreeNotificationsReachTheirHooks) {
  zbtest::AddFrameworkTestTemplates();
  struct Case {
    const char* what;
    zbtest::UserStep step;
    std::vector<std::string> expected;
  };
  using platform::DesktopControls;
  // Row 0 is selected at the start, so a click on row 2 reports row 0 losing the selection and
  // then row 2 gaining it. The header click expects a single line although its hook selects row 2.
  const std::vector<Case> cases = {
      {"click a row", [](HWND w) { return DesktopControls::ClickListItem(w, 1030, 2); },
       {"ItemChanged 1030 0", "ItemChanged 1030 2"}},
      {"double-click a row", [](HWND w) { return DesktopControls::ActivateListItem(w, 1030, 0); },
       {"ItemChanged 1030 0", "ItemChanged 1030 0"}},
      {"click a column header", [](HWND w) { return DesktopControls::ClickListColumn(w, 1030, 1); },
       {"ColumnClick 1030 1"}},
      // The collapsed Inbox is expanded on the way, as the user would have to.
      {"select a folder", [](HWND w) { return DesktopControls::SelectTreeItem(w, 1031, "Inbox\\Old"); },
       {"Tree 1031 expanding Inbox", "Tree 1031 selected Old"}},
      {"expand a folder", [](HWND w) { return DesktopControls::ExpandTreeItem(w, 1031, "inbox"); },
       {"Tree 1031 expanding Inbox"}},
  };
  for (const Case& c : cases) {
    CListsDlg window;
    StepDriver steps;
    steps.Look([&](HWND w) {
      EXPECT_EQ(window.log, (std::vector<std::string>{"FillList 1030", "FillTree 1031"}))
          << "the selection made while filling is not reported";
      EXPECT_TRUE(IsEnabled(w, 1032)) << "a selected row enables the list's dependants";
      // Clears the fill lines just checked, so the final comparison covers the step alone.
      window.log.clear();
    });
    steps.Then(c.step);
    steps.Click(IDCANCEL);
    ASSERT_EQ(window.DoModal(), IDCANCEL) << c.what;
    EXPECT_EQ(window.log, c.expected) << c.what;
  }
}

}  // namespace
