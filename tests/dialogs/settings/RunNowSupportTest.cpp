// Run Now of each settings window that has one, with Enter or the close box on its progress
// window as soon as it shows: the progress window closes once the work has ended, the settings
// window goes on (its report, then the user's Cancel), and neither thread waits for the other.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <iterator>
#include <tuple>
#include <string>
#include <vector>

#include "dialogs/settings/CClerkSettingsDlg.h"
#include "dialogs/settings/CManagementRulesDlg.h"
#include "dialogs/settings/CSpamRulesDlg.h"
#include "tests/dialogs/settings/ClerkWindowTest.h"
#include "tests/support/HangBound.h"

namespace {

const int kRunNow = 1071;
const int kClerkRunNow = 6;
const int kClerkAmount = 1012;
const int kClerkAutomatic = 1019;
const int kMainRules = 1292;
const int kDefaultRules = 1147;
const char kDone[] = "The 'Run Now' operation has completed.";

// A settings window run as the tray program runs it.
template <class TDialog>
INT_PTR RunWindow(CConfigZB* config) {
  TDialog dlg(NULL);
  dlg.m_pConfig = config;
  dlg.SetupControls();
  return dlg.DoModal();
}

// The Run Now windows: the steps to the progress window, the window's run, and the report of an
// uninterrupted run over three old messages from one sender in the Inbox.
struct RunNowWindow {
  const char* name;
  std::function<void(zbtest::RuleWindowDriver&)> runNow;
  INT_PTR (*open)(CConfigZB* config);
  const char* fullReport;
};

const RunNowWindow kWindows[] = {
    {"Clerk",
     [](zbtest::RuleWindowDriver& d) {
       d.Click(kClerkAutomatic);
       d.Type(kClerkAmount, "3");
       d.Click(kClerkRunNow);  // then Yes
     },
     RunWindow<CClerkSettingsDlg>,
     "\nTotal number of messages examined: 3\nNumber of new Management Rules created: 0"},
    {"Management Rules, Main Rules",
     [](zbtest::RuleWindowDriver& d) {
       d.Click(kRunNow);
       d.Click(kMainRules);
       d.Click(IDOK);
     },
     RunWindow<CManagementRulesDlg>,
     "\nTotal number of messages examined: 0\nNumber of messages processed by your Main Rules: 0"},
    {"Management Rules, Default Rules",
     [](zbtest::RuleWindowDriver& d) {
       d.Click(kRunNow);
       d.Click(kDefaultRules);
       d.Click(IDOK);
     },
     RunWindow<CManagementRulesDlg>,
     "\nTotal number of messages examined: 3\nNumber of messages processed by your Default Rules: 3"},
    {"Spam Rules", [](zbtest::RuleWindowDriver& d) { d.Click(kRunNow); },
     RunWindow<CSpamRulesDlg>,
     "\nTotal number of messages examined: 3\nNumber of messages processed as spam: 3"},
};

// The user's key on the progress window; Enter leaves the work to run to its end.
struct ProgressAction {
  const char* name;
  void (*act)(HWND);
  bool cancels;
};

const ProgressAction kActions[] = {
    {"Enter", zbtest::PressEnterNow, false},
    {"CloseBox", zbtest::CloseBoxNow, true},
};

class RunNowProgressTest : public zbtest::ClerkWindowTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    zbtest::ClerkWindowTest::SetUp();
    // Each pass has work: old Inbox mail goes to the default folder, and its sender's domain
    // is rejected as spam.
    config_->m_Rules.bDefaultInbox = TRUE;
    config_->m_Rules.nDefaultInboxAmount = 30;
    config_->m_Rules.nDefaultInboxType = 1;
    CMapiFolder* old = nullptr;
    ASSERT_TRUE(store_->CreateSubfolder("Old", &old, FALSE, nullptr, TRUE));
    CMapiFolder& location = config_->m_Rules.DefaultInboxLocation;
    location.Close();
    location.m_EntryID.Copy(old->m_EntryID);
    location.m_StoreEntryID.Copy(old->m_StoreEntryID);
    config_->m_Spam.RejectDomains.Add("@x.test");
    ASSERT_TRUE(config_->InitFolders());
    ASSERT_TRUE(config_->m_Session.LoadAllFolders(TRUE));
  }
};

TEST_P(RunNowProgressTest, TheProgressWindowClosesWhenTheWorkEndsAndTheSettingsWindowGoesOn) {
  const RunNowWindow& window = kWindows[std::get<0>(GetParam())];
  const ProgressAction& action = kActions[std::get<1>(GetParam())];
  for (const char* subject : {"a1", "a2", "a3"}) Deliver("", "Ann Lee <ann@x.test>", subject, 400);
  window.runNow(driver_);
  driver_.whileWorking = action.act;
  // After the report: the settings window is usable again, and the user closes it.
  bool enabledAfter = false;
  driver_.Look([&enabledAfter](HWND w) { enabledAfter = ::IsWindowEnabled(w) != FALSE; });
  driver_.Click(IDCANCEL);
  INT_PTR result = 0;
  {
    zbtest::HangBound bound(std::string("Run Now of ") + window.name + ", " + action.name);
    result = window.open(config_.get());
  }
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_TRUE(enabledAfter);
  ASSERT_FALSE(driver_.boxes.empty());
  const std::string& report = driver_.boxes.back();
  if (action.cancels) EXPECT_EQ(report.rfind(kDone, 0), 0u) << report;
  else EXPECT_EQ(report, kDone + std::string(window.fullReport));
}

INSTANTIATE_TEST_SUITE_P(EachWindowAndKey, RunNowProgressTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kWindows))),
                                            ::testing::Range(0, int(std::size(kActions)))),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                           std::string name = std::string(kWindows[std::get<0>(info.param)].name) + "_" +
                                              kActions[std::get<1>(info.param)].name;
                           std::string id;
                           for (char c : name)
                             if (isalnum(static_cast<unsigned char>(c)) || c == '_') id += c;
                           return id;
                         });

}  // namespace
