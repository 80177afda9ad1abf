// The wizard's pages, one at a time: Next takes over a page's values through the subclass,
// Back drops them, the buttons follow the position, Finish and Cancel end it.
#include <gtest/gtest.h>

#include "dialogs/framework/CKLVWizard.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"

namespace {

using zbtest::IsEnabled;
using zbtest::StepDriver;

void AddWizardTemplates() {
  static const char* kText = R"(
DIALOG 10020
  CAPTION "Frame"
  SIZE 0 0 300 200
  CONTROL 1 BUTTON "&Finish" 240 180 50 14
  CONTROL 2 BUTTON "Cancel" 180 180 50 14
  CONTROL 3 BUTTON "&Next >" 120 180 50 14
  CONTROL 4 BUTTON "< &Back" 60 180 50 14
END
DIALOG 10021
  STYLE WS_CHILD
  SIZE 0 0 280 160
  CONTROL 1401 EDIT "" 5 5 80 12
END
DIALOG 10022
  STYLE WS_CHILD
  SIZE 0 0 280 160
  CONTROL 1402 EDIT "" 5 5 80 12
END
DIALOG 10023
  STYLE WS_CHILD
  SIZE 0 0 280 160
  CONTROL 1403 EDIT "" 5 5 80 12
END
)";
  static bool added = false;
  if (added) return;
  std::string error;
  ASSERT_TRUE(platform::ResourceTable::Get().AddText(kText, "wizard-tests", &error)) << error;
  added = true;
}

class CTestWizard : public CKLVWizard {
 public:
  explicit CTestWizard(int nPages) : CKLVWizard(10020, NULL) {
    InitWizard("Wizard", 7, 9, 3, 4);
    for (int i = 0; i < nPages; ++i) AddPage(10021 + i);
  }
  void OnSetupPage(CKLVDialog* pPage, int nIndex) override {
    pPage->BindControl(BIND_TEXT, 1401 + nIndex, &values[nIndex]);
    built.push_back(nIndex);
  }
  BOOL OnLeavePage(CKLVDialog*, int nIndex) override {
    left.push_back(nIndex);
    return values[nIndex] != "stop";
  }
  BOOL OnFinish() override { return ++finishes > refusedFinishes; }
  HWND Page() { return m_pCurrentPage ? m_pCurrentPage->m_hWnd : NULL; }

  CString values[3] = {"a", "b", "c"};
  std::vector<int> built, left;
  int finishes = 0, refusedFinishes = 0;
};

// Back, Next and Finish enabled, in that order.
std::string Buttons(HWND w) {
  std::string s;
  for (int id : {4, 3, 1}) s += IsEnabled(w, id) ? '1' : '0';
  return s;
}

class CKLVWizardTest : public ::testing::Test {
 protected:
  void SetUp() override { AddWizardTemplates(); }
  zbtest::ScopedTestRoot root;
  StepDriver driver;
};

TEST_F(CKLVWizardTest, ButtonsFollowThePageAndBackLosesTypedValues) {
  CTestWizard wizard(3);
  std::vector<std::string> states;
  auto note = [&](HWND w) { states.push_back(Buttons(w)); };
  driver.Look([&](HWND w) {
    note(w);
    RECT rc;
    GetWindowRect(wizard.Page(), &rc);
    POINT pt = {rc.left, rc.top};
    ScreenToClient(w, &pt);
    EXPECT_EQ(pt.x, 7);
    EXPECT_EQ(pt.y, 9);
    EXPECT_EQ(GetParent(wizard.Page()), w);
  });
  driver.Then([&](HWND) { return platform::Desktop::SetText(wizard.Page(), 1401, "typed") && false; });
  driver.Click(3);
  driver.Look([&](HWND w) {
    note(w);
    EXPECT_NE(wizard.FindDlgItem(1402), nullptr) << "the wizard finds its page's controls";
    EXPECT_EQ(wizard.FindDlgItem(1401), nullptr);
  });
  driver.Then([&](HWND) { return platform::Desktop::SetText(wizard.Page(), 1402, "lost") && false; });
  driver.Click(4);
  driver.Look([&](HWND w) {
    note(w);
    EXPECT_EQ(platform::Desktop::ControlText(wizard.Page(), 1401), "typed");
  });
  driver.Click(3);
  driver.Look([&](HWND w) { EXPECT_EQ(platform::Desktop::ControlText(wizard.Page(), 1402), "b"); });
  driver.Click(3);
  driver.Look(note);
  driver.Click(1);
  ASSERT_EQ(wizard.DoModal(), IDOK);
  EXPECT_EQ(states, (std::vector<std::string>{"010", "110", "010", "101"}));
  EXPECT_EQ(wizard.values[0], "typed");
  EXPECT_EQ(wizard.values[1], "b") << "a page left by Back gives nothing";
  EXPECT_EQ(wizard.left, (std::vector<int>{0, 0, 1, 2})) << "Back never asks the page";
  EXPECT_EQ(wizard.built, (std::vector<int>{0, 1, 0, 1, 2}));
  EXPECT_EQ(wizard.m_pCurrentPage, nullptr);
}

TEST_F(CKLVWizardTest, RefusedLeaveOrFinishKeepsThePageWithItsInput) {
  CTestWizard wizard(2);
  wizard.refusedFinishes = 1;
  CKLVDialog* first = NULL;
  driver.Then([&](HWND) {
    first = wizard.m_pCurrentPage;
    return platform::Desktop::SetText(wizard.Page(), 1401, "stop") && false;
  });
  driver.Click(3);
  driver.Look([&](HWND) {
    EXPECT_EQ(wizard.m_pCurrentPage, first) << "the same page object stays";
    EXPECT_EQ(platform::Desktop::ControlText(wizard.Page(), 1401), "stop");
  });
  driver.Then([&](HWND) { return platform::Desktop::SetText(wizard.Page(), 1401, "go") && false; });
  driver.Click(3);
  driver.Then([&](HWND) { return platform::Desktop::SetText(wizard.Page(), 1402, "last") && false; });
  driver.Click(1);
  driver.Look([&](HWND) {
    EXPECT_EQ(wizard.m_nCurrentPage, 1);
    EXPECT_EQ(platform::Desktop::ControlText(wizard.Page(), 1402), "last") << "a refused Finish keeps the page";
  });
  driver.Click(1);
  ASSERT_EQ(wizard.DoModal(), IDOK);
  EXPECT_EQ(wizard.finishes, 2);
  EXPECT_EQ(wizard.values[1], "last");
}

TEST_F(CKLVWizardTest, OnePageBaseHooksAndCancel) {
  {
    CTestWizard wizard(1);
    driver.Look([&](HWND w) { EXPECT_EQ(Buttons(w), "001"); });
    driver.Click(2);
    ASSERT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_EQ(wizard.m_pCurrentPage, nullptr);
    EXPECT_TRUE(wizard.left.empty()) << "Cancel does not read the page";
  }
  {
    // The base hooks: never past page 0, never closed by Finish.
    CKLVWizard wizard(10020, NULL);
    wizard.InitWizard("Plain", 0, 0, 3, 4);
    wizard.AddPage(10021);
    wizard.AddPage(10022);
    StepDriver steps;
    steps.Click(3);
    steps.Look([&](HWND) { EXPECT_EQ(wizard.m_nCurrentPage, 0); });
    steps.Then([&](HWND w) { return platform::Desktop::Click(w, 1); });
    steps.Look([&](HWND) { EXPECT_NE(wizard.m_pCurrentPage, nullptr); });
    ASSERT_EQ(wizard.DoModal(), IDCANCEL);
    EXPECT_TRUE(steps.ranOut);
  }
}

TEST_F(CKLVWizardTest, RemovedPageIsSkipped) {
  CTestWizard wizard(3);
  driver.Click(3);
  driver.Look([&](HWND) { wizard.RemovePage(2); });
  driver.Look([&](HWND w) { EXPECT_EQ(Buttons(w), "101"); });
  driver.Click(4);
  driver.Then([&](HWND) {
    wizard.RemovePage(1);
    return false;
  });
  driver.Look([&](HWND w) { EXPECT_EQ(Buttons(w), "001"); });
  driver.Click(1);
  ASSERT_EQ(wizard.DoModal(), IDOK);
}

}  // namespace
