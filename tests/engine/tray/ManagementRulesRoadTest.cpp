// A user's road through the Management Rules windows, opened from the tray program's command on
// the stand-in mail client with a small mailbox: a rule created with a sender from the address
// book, a words exception, a folder made in the browse window and an age; its description with
// its links; its exception changed through a link; moved up; the window closed with Close, the
// rules file holding the rule's text form, and a restart showing the rules again.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/tray/CProcessorApp.h"
#include "platform/mapi/AddressBook.h"
#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/MapiDialogs.h"
#include "platform/mapi/Profiles.h"
#include "platform/win/DesktopControls.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"
#include "tests/dialogs/settings/RuleWindowSteps.h"
#include "tests/engine/DataFolder.h"

namespace {

using platform::Desktop;
using platform::DesktopControls;
using zbtest::OnPage;

const int kRuleList = 1022;
const int kNew = 1023;
const int kMoveUp = 1027;
const int kDescription = 1030;

// The application in the session an Outlook extension opened.
class CRoadApp : public CProcessorApp {
 public:
  CRoadApp() {
    m_hInstance = ::GetModuleHandleA(NULL);
    m_strMainID = "77";
    m_strProfileName = "Test";
  }
  BOOL OnOutlookOpen() override { return TRUE; }
  void EndSession(BOOL, BOOL) override {}
  // Logs the configuration on to the profile with its role folders and rules.
  bool LogOn() {
    MAPIInitialize(nullptr);
    CConfigZB* config = GetConfig();
    config->m_strProfileName = "Test";
    if (!config->m_Session.LogonProfile("Test") || !config->m_Session.EnumStores()) return false;
    config->ReadAll();
    config->InitFolders();
    return true;
  }
  void Command(const char* index) {
    RouteCommandText(CString("%%%Main ID$$$COMADDIN%%%Context$$$2%%%Event ID$$$2%%%Command Index$$$") + index);
  }
};

std::string MailDate(int daysAgo) {
  time_t at = time(nullptr) - time_t(daysAgo) * 86400;
  char text[64];
  strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S +0000", gmtime(&at));
  return text;
}

class ManagementRulesRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::SetDataFolder("C:\\Data");
    std::filesystem::create_directories(root_.Path() / "drive_c" / "Data");
    ASSERT_EQ(platform::Profiles::Create("Test", "Test User", "test.user@example.com", true), S_OK);
    platform::AbPerson carol{"Carol Example", "SMTP", "carol@example.com", {}, "", DT_MAILUSER};
    std::string id;
    ASSERT_EQ(platform::AddressBook::AddMailUser("Test", "Global Address List", carol, &id), S_OK);
    std::unique_ptr<platform::MailDelivery> delivery;
    std::string error;
    ASSERT_EQ(platform::MailDelivery::OpenTarget("Test", "", "", delivery, &error), S_OK) << error;
    struct Mail {
      const char* from;
      const char* subject;
      int daysAgo;
    } mails[] = {{"carol@example.com", "Report", 10},
                 {"carol@example.com", "Please keep", 10},
                 {"carol@example.com", "Fresh", 0},
                 {"bob@example.com", "Other", 10}};
    for (const Mail& m : mails) {
      std::string text = std::string("From: ") + m.from + "\r\nTo: test.user@example.com\r\nSubject: " + m.subject +
                         "\r\nDate: " + MailDate(m.daysAgo) + "\r\n\r\nText\r\n";
      platform::DeliveryResult result;
      ASSERT_EQ(delivery->DeliverText(text, m.subject, false, result), S_OK);
    }
  }
  // The program's end uninitialises MAPI as its start initialised it.
  void TearDown() override {}

  // A rule there is already: words in the subject, to the Inbox's folder "Older".
  static void AddFirstRule(CConfigZB* config) {
    CKLVRule rule;
    rule.InitConditions();
    rule.m_strDescription = "Older";
    rule.m_Conditions[7].m_bInUse = TRUE;
    rule.m_Conditions[7].m_strWords = "zzz";
    rule.m_TargetFolder.CopyIdentity(config->m_InboxFolder);
    CString text;
    rule.ToString(text);
    ASSERT_NE(config->m_RuleList.AddRuleFromString(&config->m_Session, "", text), nullptr);
    ASSERT_TRUE(config->WriteAll());
  }

  std::string ReadRulesFile(CConfigZB* config) { return zbtest::RulesFileText(root_, config); }

  zbtest::ScopedTestRoot root_;
  zbtest::RuleWindowDriver driver_;
};

TEST_F(ManagementRulesRoadTest, ARuleIsMadeShownChangedMovedAndKeptAcrossARestart) {
  auto app = std::make_unique<CRoadApp>();
  ASSERT_TRUE(app->LogOn());
  AddFirstRule(app->GetConfig());
  app->GetConfig()->m_General.bPromptReversal = FALSE;  // no mirror rule joins the new one
  // The rules look at the Inbox.
  CMapiFolderArray& process = app->GetConfig()->m_General.ProcessFolders;
  process.SetSize(1);
  process[0].CopyIdentity(app->GetConfig()->m_InboxFolder);
  ASSERT_TRUE(app->GetConfig()->OpenFolder(&process[0], FALSE, 0));

  driver_.Look([](HWND w) { EXPECT_EQ(zbtest::ListTexts(w, kRuleList), (std::vector<std::string>{"Older"})); });
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kNew); }));
  // The creation window: a new rule of the received view starts with its "from" condition.
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription),
              (std::vector<std::string>{"Move messages I have read", "from people or distribution list",
                                        "to the folder Old E-mail", "when they are the default age"}));
  });
  driver_.Then([](HWND w) { return Desktop::Select(w, 1124, 2); });
  driver_.Then(zbtest::ClickLink(kDescription, 1));
  driver_.Click(1119);  // the Recipients window's Select
  driver_.Then(zbtest::PickFromAddressBook("Carol"));
  driver_.Click(IDOK);  // Select Recipients
  driver_.Click(IDOK);  // Recipients
  driver_.Click(5);     // Exceptions
  driver_.Then([](HWND w) { return DesktopControls::CheckListItem(w, 1127, 7); });
  driver_.Then(zbtest::ClickLink(kDescription, 2));
  driver_.Type(1066, "hold");
  driver_.Click(IDOK);  // the words editor
  driver_.Click(IDOK);  // Conditions
  driver_.Click(3);     // Browse
  driver_.Then([](HWND w) { return Desktop::Click(w, 1023); });
  driver_.Look([](HWND w) { EXPECT_EQ(Desktop::ControlText(w, 1066), "Carol Example"); });
  driver_.Type(1066, "Projects");
  driver_.Click(IDOK);  // New
  driver_.Click(IDOK);  // Browse
  driver_.Click(1146);
  driver_.Type(1000, "2");
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription),
              (std::vector<std::string>{"Move messages I have read or not read", "from Carol Example",
                                        "except with 'hold' in the subject", "to the folder Projects",
                                        "when they are at least 2 days old"}));
  });
  driver_.Click(IDOK);  // the creation window
  // Back in the Management Rules window: the new rule's row, its description and a link.
  driver_.Then(OnPage([](HWND p) { return DesktopControls::ClickListItem(p, kRuleList, 1); }));
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::ListTexts(w, kRuleList).size(), 2u);
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription)[2], "except with 'hold' in the subject");
  });
  driver_.Then(zbtest::ClickLink(kDescription, 2));
  driver_.Type(1066, "keep");
  driver_.Click(IDOK);
  driver_.Look([](HWND w) {
    EXPECT_EQ(zbtest::DescriptionLines(w, kDescription)[2], "except with 'keep' in the subject");
  });
  driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kMoveUp); }));
  driver_.Look([](HWND w) { EXPECT_EQ(zbtest::ListTexts(w, kRuleList)[1], "Older"); });
  driver_.Click(1071);  // Run Now
  driver_.Look([](HWND w) {
    EXPECT_TRUE(zbtest::IsChecked(w, 1292));
    EXPECT_FALSE(zbtest::IsChecked(w, 1297));
  });
  driver_.Click(IDOK);
  driver_.Click(IDOK);  // Close
  app->Command("3");
  EXPECT_FALSE(driver_.ranOut);
  ASSERT_EQ(driver_.boxes.size(), 1u);
  EXPECT_EQ(driver_.boxes[0],
            "The 'Run Now' operation has completed.\nTotal number of messages examined: 4\nNumber of messages "
            "processed by your Main Rules: 1");

  CConfigZB* config = app->GetConfig();
  ASSERT_EQ(config->m_RuleList.GetCount(), 2);
  CKLVRule* made = config->m_RuleList.GetRule(0);
  EXPECT_EQ(made->m_TargetFolder.m_strName, "Projects");
  EXPECT_EQ(made->m_Exceptions[7].m_strWords, "keep");
  // Run Now moved the one message of the rule: old enough, from Carol, without "keep".
  ASSERT_TRUE(config->OpenFolder(&made->m_TargetFolder, FALSE, 0));
  int count = -1;
  ASSERT_TRUE(made->m_TargetFolder.GetContentsCount(&count));
  EXPECT_EQ(count, 1);
  CString text;
  made->ToString(text);
  const std::string file = ReadRulesFile(config);
  const size_t first = file.find("RULE ");
  ASSERT_NE(first, std::string::npos) << file;
  EXPECT_EQ(file.find(std::string(text)), file.find("%$%", first) + 3) << file;
  const std::string madeName(made->GetDisplayName());

  // A restart of the program reads the rules again and shows them in the same order.
  app.reset();
  app = std::make_unique<CRoadApp>();
  ASSERT_TRUE(app->LogOn()) << LPCTSTR(app->GetConfig()->m_Session.GetStatusText());
  driver_.Look([madeName](HWND w) {
    EXPECT_EQ(zbtest::ListTexts(w, kRuleList), (std::vector<std::string>{madeName, "Older"}));
  });
  driver_.Click(IDOK);
  app->Command("3");
  EXPECT_FALSE(driver_.ranOut);
}

TEST_F(ManagementRulesRoadTest, TheSessionEndsOnlyAfterARunningPassHasStopped) {
  CRoadApp app;
  ASSERT_TRUE(app.LogOn());
  AddFirstRule(app.GetConfig());
  CMapiFolderArray& process = app.GetConfig()->m_General.ProcessFolders;
  process.SetSize(1);
  process[0].CopyIdentity(app.GetConfig()->m_InboxFolder);
  ASSERT_TRUE(app.GetConfig()->OpenFolder(&process[0], FALSE, 0));
  driver_.Click(1071);
  driver_.Click(IDOK);
  // Outlook closes while the pass runs.
  driver_.whileWorking = [&app](HWND) { app.CProcessorApp::EndSession(FALSE, FALSE); };
  app.Command("3");
  const std::string log = zbtest::MachineFileText(root_, app.GetConfig()->GetLogFileName());
  const size_t done = log.find("* Done");
  ASSERT_NE(done, std::string::npos) << log;
  EXPECT_LT(done, log.find("Cleaning up...")) << log;
  EXPECT_FALSE(app.IsSessionOpen()) << log;
}

}  // namespace
