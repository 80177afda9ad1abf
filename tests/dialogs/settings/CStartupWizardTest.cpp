// The start-up wizard as a new user walks through it: the pages in order, the values of each
// page taken into the profile's configuration, the association page left out when the profile
// has no older associations, and Finish writing the data files.
#include <gtest/gtest.h>

#include "dialogs/settings/CStartupWizard.h"
#include "platform/mfc/CWinApp.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"

namespace {

using platform::Desktop;

class CStartupWizardTest : public zbtest::RuleWindowTest {
 protected:
  void SetUp() override {
    RuleWindowTest::SetUp();
    ASSERT_TRUE(AfxInitRichEdit());
    ASSERT_TRUE(config_->InitFolders());
    wizard_.m_pConfig = config_.get();
    wizard_.SetupControls();
  }
  HWND Page() { return wizard_.m_pCurrentPage ? wizard_.m_pCurrentPage->m_hWnd : NULL; }
  // A step on the page on show.
  void OnPage(std::function<bool(HWND)> step) {
    driver_.Then([this, step](HWND) { return step(Page()); });
  }
  void TypeOnPage(int id, const std::string& text) {
    OnPage([id, text](HWND page) { return Desktop::SetText(page, id, text) && false; });
  }
  void ExpectTemplate(UINT nTemplate) {
    driver_.Look([this, nTemplate](HWND) {
      ASSERT_NE(wizard_.m_pCurrentPage, nullptr);
      EXPECT_EQ(wizard_.m_pCurrentPage->m_nTemplateId, nTemplate);
    });
  }

  CStartupWizard wizard_{NULL};
};

TEST_F(CStartupWizardTest, NewUserSettingsReachTheConfigurationAndFinishWritesThem) {
  ExpectTemplate(200);
  driver_.Look([this](HWND) {
    EXPECT_EQ(Desktop::ControlText(Page(), 1108),
              "Now that we are ready to start organizing your mail, please answer the following questions so Zorbel "
              "will have a better idea of how you work.");
  });
  driver_.Click(3);
  ExpectTemplate(201);
  TypeOnPage(1000, "5000");
  OnPage([](HWND page) { return Desktop::Select(page, 1004, 0); });
  driver_.Click(3);
  ExpectTemplate(196);
  OnPage([](HWND page) { return Desktop::Click(page, 1200); });
  driver_.Look([this](HWND) { EXPECT_FALSE(zbtest::IsEnabled(Page(), 1011)); });
  OnPage([](HWND page) { return Desktop::Click(page, 1199); });
  driver_.Look([this](HWND) { EXPECT_TRUE(zbtest::IsEnabled(Page(), 1011)); });
  TypeOnPage(1011, "Mine");
  TypeOnPage(1010, "Theirs");
  driver_.Click(3);
  ExpectTemplate(197);
  OnPage([](HWND page) { return Desktop::Click(page, 1118); });
  driver_.Type(1066, "jo.other@example.com");
  driver_.Click(IDOK);
  driver_.Click(3);
  ExpectTemplate(198);
  driver_.Look([this](HWND) { EXPECT_EQ(Desktop::ControlText(Page(), 1125), "Old E-mail"); });
  driver_.Click(3);
  ExpectTemplate(202);  // no older associations: that page is left out
  driver_.Look([](HWND w) {
    EXPECT_FALSE(zbtest::IsEnabled(w, 3));
    EXPECT_TRUE(zbtest::IsEnabled(w, 1));
  });
  driver_.Click(4);
  ExpectTemplate(198);
  driver_.Click(3);
  ExpectTemplate(202);
  driver_.Click(IDOK);
  ASSERT_EQ(wizard_.DoModal(), IDOK);
  EXPECT_TRUE(driver_.boxes.empty());

  CConfigZB::GeneralSettings& general = config_->m_General;
  EXPECT_EQ(general.nDefaultOldAmount, 1000) << "the spin keeps the age at most 1000";
  EXPECT_EQ(general.nDefaultOldType, 0);
  EXPECT_TRUE(general.bCreateSentReceived);
  EXPECT_EQ(general.strSentName, "Mine");
  EXPECT_EQ(general.strReceivedName, "Theirs");
  bool added = false;
  for (INT_PTR i = 0; i < general.EmailAddresses.GetSize(); ++i)
    added = added || general.EmailAddresses[i] == "jo.other@example.com";
  EXPECT_TRUE(added);

  CConfigZB reread;
  reread.m_strProfileName = "Test";
  ASSERT_TRUE(reread.m_Session.LogonProfile("Test"));
  ASSERT_TRUE(reread.m_Session.EnumStores());
  reread.ReadAll();
  EXPECT_EQ(reread.m_General.nDefaultOldAmount, 1000);
  EXPECT_EQ(reread.m_General.strSentName, "Mine");
}

TEST_F(CStartupWizardTest, CancelWritesNothing) {
  driver_.Click(3);
  TypeOnPage(1000, "7");
  driver_.Click(3);
  driver_.Click(IDCANCEL);
  ASSERT_EQ(wizard_.DoModal(), IDCANCEL);
  EXPECT_EQ(config_->m_General.nDefaultOldAmount, 7) << "a page left by Next stays in memory";
  EXPECT_TRUE(zbtest::RulesFileText(root_, config_.get()).empty()) << "nothing written";
}

}  // namespace
