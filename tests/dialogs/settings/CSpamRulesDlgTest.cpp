// The Spam Rules window as a user drives it: the entry checks of the five lists, the
// administrator's entries removed and added back, the locks of the forced settings, Run Now on
// an empty Inbox, and a domain file with bad lines imported into the rejected domains.
#include <gtest/gtest.h>

#include <fstream>

#include "dialogs/settings/CSpamRulesDlg.h"
#include "platform/win/WinCommDlg.h"
#include "tests/dialogs/settings/SettingsWindowTest.h"

namespace {

using platform::Desktop;
using platform::DesktopControls;
using zbtest::OnPage;
using zbtest::Tab;

int ListCount(HWND dialog, int id) { return int(SendDlgItemMessageA(dialog, id, LB_GETCOUNT, 0, 0)); }

class CSpamRulesDlgTest : public zbtest::SettingsWindowTest<CSpamRulesDlg> {
 protected:
  void Add(int button, const std::string& text) { AddText(button, text); }
};

TEST_F(CSpamRulesDlgTest, EntriesAreCheckedAndRewrittenForTheirList) {
  const char* const kWildcard =
      "The domain condition you entered is not valid.  Wildcards can only be used to represent subdomains.  "
      "(Example:  @*.example.com)";
  const char* const kSender =
      "The sender you entered is not valid for this type of condition.  To reject an entire domain, use the "
      "'Reject Domains' section.";
  struct Case {
    int list;
    const char* typed;
    bool accepted;
    const char* stored;  // or the message of the refusal
  } cases[] = {
      {1059, "example.com", true, "@example.com"},       {1236, "*.example.co.uk", true, "@*.example.co.uk"},
      {1059, "@*.com", false, kWildcard},                {1236, "@ex*ample.com", false, kWildcard},
      {1059, "@*.exa*mple.com", false, kWildcard},       {1232, "example.org", true, "@example.org"},
      {1232, "me@example.org", true, "me@example.org"}, {1060, "@example.net", false, kSender},
      {1060, "spam@example.net", true, "spam@example.net"}, {1058, "@*", true, "@*"},
  };
  CSpamRulesDlg dlg(NULL);
  dlg.m_pConfig = config_.get();
  for (const Case& c : cases) {
    driver_.boxes.clear();
    CString text = c.typed;
    EXPECT_EQ(bool(dlg.ValidateEntry(c.list, text)), c.accepted) << c.typed;
    if (c.accepted) {
      EXPECT_EQ(std::string(text), c.stored) << c.typed;
      EXPECT_TRUE(driver_.boxes.empty()) << c.typed;
    } else {
      ASSERT_EQ(driver_.boxes.size(), 1u) << c.typed;
      EXPECT_EQ(driver_.boxes[0], c.stored);
    }
  }
}

TEST_F(CSpamRulesDlgTest, ListEditsAreSavedOnCloseAndRemovedAdministratorEntriesAreRecorded) {
  config_->m_Spam.RejectSenders.Add("boss@example.com");
  config_->m_Spam.AdminRejectSenders.SetAt("BOSS@EXAMPLE.COM", "");
  driver_.Then(Tab(2));
  Add(1244, "Spam.Example");
  driver_.Then(Tab(3));
  driver_.Then(OnPage([](HWND p) { return DesktopControls::SelectListBoxItems(p, 1060, {0}); }));
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, 1248); }));
  driver_.Look([this](HWND w) {
    EXPECT_EQ(ListCount(zbtest::OpenPage(w), 1060), 0);
    CString value;
    EXPECT_TRUE(config_->m_Spam.RemovedRejectSenders.Lookup("BOSS@EXAMPLE.COM", value));
  });
  Add(1247, "Boss@Example.com");
  driver_.Look([this](HWND) {
    CString value;
    EXPECT_FALSE(config_->m_Spam.RemovedRejectSenders.Lookup("BOSS@EXAMPLE.COM", value));
  });
  driver_.Click(IDOK);
  Run();
  EXPECT_TRUE(driver_.boxes.empty());
  ASSERT_EQ(config_->m_Spam.RejectDomains.GetSize(), 1);
  EXPECT_EQ(std::string(config_->m_Spam.RejectDomains[0]), "@Spam.Example");

  CConfigZB fresh;
  fresh.m_strProfileName = "Test";
  ASSERT_TRUE(fresh.ReadAll());
  ASSERT_EQ(fresh.m_Spam.RejectSenders.GetSize(), 1);
  EXPECT_EQ(std::string(fresh.m_Spam.RejectSenders[0]), "Boss@Example.com");
}

TEST_F(CSpamRulesDlgTest, ForcedSettingsLockTheirControlsAndAllIncomingLocksTheReturnAddressCheck) {
  config_->m_Spam.bAdminForceSpam = TRUE;
  driver_.Look([](HWND w) {
    HWND page = zbtest::OpenPage(w);
    EXPECT_FALSE(zbtest::IsEnabled(page, 1150));
    for (int id : {1061, 1062, 1063}) EXPECT_TRUE(zbtest::IsEnabled(page, id)) << id;
  });
  driver_.Then(Tab(2));
  driver_.Look([](HWND w) {
    for (int id : {1059, 1244, 1245, 1246, 1293}) EXPECT_FALSE(zbtest::IsEnabled(zbtest::OpenPage(w), id)) << id;
  });
  driver_.Click(IDCANCEL);
  Run();

  config_->m_Spam.bAdminForceSpam = FALSE;
  config_->m_Spam.bAdminForceSpamDelete = TRUE;
  driver_.Look([](HWND w) {
    HWND page = zbtest::OpenPage(w);
    for (int id : {1061, 1062, 1063}) EXPECT_FALSE(zbtest::IsEnabled(page, id)) << id;
    EXPECT_TRUE(zbtest::IsEnabled(page, 1149));
  });
  driver_.Then(OnPage([](HWND p) { return Desktop::Check(p, 1150, true); }));
  driver_.Look([](HWND w) { EXPECT_FALSE(zbtest::IsEnabled(zbtest::OpenPage(w), 1149)); });
  driver_.Click(IDCANCEL);
  Run();
}

TEST_F(CSpamRulesDlgTest, RunNowOnAnEmptyInboxReportsNothingExamined) {
  driver_.Click(1071);
  driver_.Click(IDCANCEL);
  Run();
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_EQ(driver_.boxes[0],
            "The 'Run Now' operation has completed.\nTotal number of messages examined: 0\n"
            "Number of messages processed as spam: 0");
}

TEST_F(CSpamRulesDlgTest, ADomainFileImportsItsGoodLinesAndNamesTheBadOnes) {
  {
    std::ofstream file(root_.Path() / "drive_c" / "Data" / "domains.txt", std::ios::binary);
    for (int i = 0; i < 1000; ++i) {
      if (i == 10) file << "localhost\r\n";
      else if (i == 500) file << "\r\n";
      else if (i == 900) file << "nodot\r\n";
      else file << "User@Site" << i << ".Example\r\n";
    }
  }
  config_->m_Spam.AcceptDomains.Add("@*.site1.example");
  std::vector<std::string> questions;
  auto answer = [&questions](int button) {
    return [&questions, button](HWND w) {
      questions.push_back(Desktop::ControlText(w, 1121));
      return Desktop::Click(w, button);
    };
  };
  driver_.Then(Tab(2));
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, 1293); }));
  driver_.Click(5);
  driver_.Type(ZB_OFN_FILENAME, "C:\\Data\\domains.txt");
  driver_.Click(IDOK);
  driver_.Then(answer(IDOK));  // Ignore
  driver_.Then(answer(3));     // Ignore All
  driver_.Look([](HWND w) {
    EXPECT_EQ(ListCount(w, 1126), 997);
    char first[64] = {};
    SendDlgItemMessageA(w, 1126, LB_GETTEXT, 0, LPARAM(first));
    EXPECT_EQ(std::string(first), "@*.site0.example");
  });
  driver_.Click(IDOK);  // Import; the question about the accepted domain is answered Yes
  driver_.Look([](HWND w) { EXPECT_EQ(ListCount(w, 1126), 0); });
  driver_.Click(IDCANCEL);  // Done
  driver_.Look([](HWND w) { EXPECT_EQ(ListCount(zbtest::OpenPage(w), 1059), 997); });
  driver_.Click(IDOK);
  Run();
  EXPECT_EQ(questions, (std::vector<std::string>{"The domain \"localhost\" does not appear to be a valid domain.",
                                                 "The domain \"\" does not appear to be a valid domain."}));
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_NE(driver_.boxes[0].find("'@*.site1.example' is already in your list of accepted domains"), std::string::npos)
      << driver_.boxes[0];
  EXPECT_EQ(config_->m_Spam.RejectDomains.GetSize(), 997);
  EXPECT_EQ(config_->m_Spam.AcceptDomains.GetSize(), 0);
}

}  // namespace
