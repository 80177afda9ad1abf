// The settings windows opened while the engine's worker is inside a folder of one of its passes:
// the window waits for the worker to stop, may replace the folders and rules the pass holds,
// and the worker then takes up the new settings rather than what it held. Every message ends in
// exactly one place and the next pass follows the window's change.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "dialogs/settings/CExportRulesDlg.h"
#include "engine/CFolderWalker.h"
#include "platform/win/DesktopControls.h"
#include "tests/dialogs/settings/SettingsWindowTest.h"
#include "tests/engine/tray/CommandAppFixture.h"

namespace {

using platform::Desktop;
using platform::DesktopControls;
using zbtest::CommandAppTest;
using zbtest::OnPage;

std::atomic<int> g_cycles{0};
void CountCycle() { ++g_cycles; }

// The test point: the worker's first message in a walk of the Inbox waits there until a window
// of the user's thread asks the worker to pause or stop, so that the pause finds the pass inside
// the folder.
std::atomic<CConfigZB*> g_stopIn{nullptr};
std::atomic<bool> g_reached{false};
void StopInInbox(CMapiFolder& folder) {
  CConfigZB* config = g_stopIn.load();
  if (!config || g_reached || folder.m_strName != "Inbox") return;
  g_reached = true;
  while (!CConfigZB::ReadFlag(config->m_nPauses) && !CConfigZB::ReadFlag(config->m_bStopRequested))
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const int kTree = 1010;
const int kProcessBrowse = 6;
const int kPerPass = 6;

enum Pass { kJunk, kRules, kDefaultRules };
const char* const kPassNames[] = {"junk", "rules", "default rules"};

class SettingsBesideEngineTest : public CommandAppTest {
 protected:
  void SetUp() override {
    CommandAppTest::SetUp();
    SetUpEngineBesideCommands();
    CConfigZB& config = Config();
    config.m_General.nMainLoopWaitType = 0;
    config.m_pfnCycleHook = CountCycle;
    store_name_ = std::string(store_->m_strName);
    g_cycles = 0;
    CFolderWalker::s_pfnBeforeMessage = StopInInbox;
  }
  void TearDown() override {
    CFolderWalker::s_pfnBeforeMessage = nullptr;
    g_stopIn = nullptr;
    CommandAppTest::TearDown();
  }

  // The case's mail for the pass: junk, list mail older than the rule's age, or old mail for the
  // default rule; each kind has its own destination.
  void DeliverFor(Pass pass, const std::string& tag) {
    for (int i = 0; i < kPerPass; ++i) {
      std::string subject = tag + " " + std::to_string(i);
      if (pass == kJunk) Deliver("", "x" + std::to_string(i) + "@junk.example", subject, 2);
      if (pass == kRules) Deliver("", "news@lists.test", subject, 40);
      if (pass == kDefaultRules) Deliver("", "old" + std::to_string(i) + "@example.com", subject, 90);
    }
  }
  CMapiFolder& DestinationOf(Pass pass) {
    if (pass == kJunk) return Config().m_Spam.SpamLocation;
    return Folder(pass == kRules ? "Lists" : "Filed");
  }

  // Waits until the worker has begun the cycle counted at `count`, cutting its waits short.
  static bool WaitForCycle(int count, CConfigZB& config) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (g_cycles < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      config.RequestRestart();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // Starts the worker at the pass and waits until it is inside the Inbox.
  void StartInsideInbox(Pass pass) {
    CConfigZB& config = Config();
    g_reached = false;
    g_stopIn = &config;
    ::InterlockedExchange(&config.m_nStartPass, pass);
    config.StartMainLoop();
    ASSERT_TRUE(WaitUntil([] { return g_reached.load(); }));
  }

  // After the window: a whole further cycle runs; then the worker stops.
  void FinishCycles() {
    int now = g_cycles;
    ASSERT_TRUE(WaitForCycle(now + 2, Config()));
    ASSERT_TRUE(Config().StopMainLoop());
    g_stopIn = nullptr;
  }

  void OpenGlobalSettings() {
    app_->RouteCommandText("%%%Main ID$$$COMADDIN%%%Context$$$2%%%Event ID$$$2%%%Command Index$$$1");
  }

  std::string store_name_;
};

// Global Settings, "Process these folders", Browse and OK, with the selection as it was or with
// Sent Items added, while each pass is inside the Inbox.
TEST_F(SettingsBesideEngineTest, GlobalSettingsFolderBrowseWhileAPassIsInsideAFolder) {
  CConfigZB& config = Config();
  for (Pass pass : {kJunk, kRules, kDefaultRules}) {
    for (bool bChange : {false, true}) {
      SCOPED_TRACE(std::string(kPassNames[pass]) + (bChange ? ", Sent Items added" : ", unchanged"));
      std::string tag = std::string(kPassNames[pass]) + (bChange ? " changed" : " same");
      config.m_General.ProcessFolders.SetSize(1);
      PointAt(config.m_General.ProcessFolders[0], config.m_InboxFolder);
      DeliverFor(pass, tag);
      // List mail in Sent Items: moved only once the rules process that folder too.
      std::string sent = tag + " sent";
      Deliver("Sent Items", "news@lists.test", sent, 40);
      int inDestination = Count(DestinationOf(pass));
      int inLists = Count(Folder("Lists"));
      // Earlier cases leave their list mail in Sent Items; a change moves it all.
      int inSentItems = Count(config.m_SentItemsFolder);

      ASSERT_NO_FATAL_FAILURE(StartInsideInbox(pass));
      driver_.Then(OnPage([](HWND p) { return Desktop::Click(p, kProcessBrowse); }));
      if (bChange) {
        std::string path = store_name_ + "\\Sent Items";
        driver_.Then([path](HWND w) { return DesktopControls::CheckTreeItem(w, kTree, path); });
      }
      driver_.Click(IDOK);  // the browse window
      driver_.Click(IDOK);  // Global Settings
      OpenGlobalSettings();
      EXPECT_FALSE(driver_.ranOut);
      ASSERT_NO_FATAL_FAILURE(FinishCycles());

      // Each message in one place: the case's mail all moved, once.
      const std::string inbox = Subjects(config.m_InboxFolder);
      EXPECT_EQ(Occurrences(inbox, tag), 0) << inbox;
      int movedSent = bChange ? inSentItems : 0;
      EXPECT_EQ(Count(Folder("Lists")), inLists + (pass == kRules ? kPerPass : 0) + movedSent);
      if (pass != kRules) {
        EXPECT_EQ(Count(DestinationOf(pass)), inDestination + kPerPass);
      }
      EXPECT_EQ(Occurrences(Subjects(DestinationOf(pass)), tag + " "), kPerPass + (pass == kRules && bChange ? 1 : 0));
      // The rules pass after the window follows its folders.
      const std::string sentItems = Subjects(config.m_SentItemsFolder);
      EXPECT_EQ(Occurrences(sentItems, sent), bChange ? 0 : 1) << sentItems;
      EXPECT_EQ(Count(config.m_SentItemsFolder), inSentItems - movedSent);
    }
  }
}


// A message window closed and the examinations, which may run beside an open settings window,
// end their own pause only: the worker, paused inside the Inbox by Global Settings, moves
// nothing until the window has been answered with OK.
TEST_F(SettingsBesideEngineTest, ReadMessageAndExaminationsBesideGlobalSettingsLeaveTheWorkerPaused) {
  CConfigZB& config = Config();
  const int kJunkMail = 40;
  for (int i = 0; i < kJunkMail; ++i) Deliver("", "x" + std::to_string(i) + "@junk.example", "junk " + std::to_string(i), 2);
  Deliver("", "news@lists.test", "Read list", 40);
  Deliver("", "friend@example.com", "Look", 1);
  CMapiFolder inbox;
  PointAt(inbox, config.m_InboxFolder);
  CString storeId = inbox.m_StoreEntryID.ToHex();
  CString readId = IdOf(inbox, "Read list");

  ASSERT_NO_FATAL_FAILURE(StartInsideInbox(kJunk));
  int junkWhileOpen = -1;
  driver_.Then(OnPage([&](HWND) {
    app_->RouteCommandText("%%%Main ID$$$77%%%Context$$$7%%%Event ID$$$6%%%Store ID$$$" + storeId +
                           "%%%Message ID$$$" + readId);
    Command(15, inbox, {"Look"}, 7);
    Command(16, inbox, {"Look"}, 7);
    // The worker, were it let go, would be moving junk now.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    junkWhileOpen = Occurrences(Subjects(inbox), "junk ");
    return false;
  }));
  driver_.Click(IDOK);
  OpenGlobalSettings();
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_EQ(junkWhileOpen, kJunkMail);
  ASSERT_NO_FATAL_FAILURE(FinishCycles());
  // The read message moved by its own rule; the junk once the window closed.
  const std::string subjects = Subjects(config.m_InboxFolder);
  EXPECT_EQ(subjects, "Look");
  EXPECT_EQ(Count(config.m_Spam.SpamLocation), kJunkMail);
  EXPECT_EQ(Occurrences(Subjects(Folder("Lists")), "Read list"), 1);
}


// The Management Tools' rules import, which opens the configuration's folders anew, while the
// rules pass is inside the Inbox: the tools stop the worker and wait for it first; the worker
// started afterwards files by the imported rules.
TEST_F(SettingsBesideEngineTest, RulesImportOfTheToolsWhileTheRulesPassIsInsideAFolder) {
  CConfigZB& config = Config();
  {
    CExportRulesDlg exporter(NULL);
    exporter.m_pConfig = &config;
    exporter.SetupControls();
    exporter.m_nKind = 1;
    exporter.m_strPath = "C:\\Data\\rules.dat";
    driver_.Click(IDOK);
    ASSERT_EQ(exporter.DoModal(), IDOK);
    driver_.boxes.clear();
  }
  DeliverFor(kRules, "imported");
  ASSERT_NO_FATAL_FAILURE(StartInsideInbox(kRules));
  driver_.Click(8);     // Import/Export
  driver_.Click(4);     // Import
  driver_.Click(1265);  // Management Rules
  driver_.Click(5);  // Browse, into the file window
  driver_.Type(1152, "C:\\Data\\rules.dat");
  driver_.Click(IDOK);
  driver_.Click(1088);  // overwrite
  driver_.Click(IDOK);
  driver_.Click(IDCANCEL);  // the tools
  app_->RouteCommandText("%%%Main ID$$$COMADDIN%%%Context$$$2%%%Event ID$$$2%%%Command Index$$$4");
  EXPECT_FALSE(driver_.ranOut);
  EXPECT_EQ(driver_.boxes, (std::vector<std::string>{"Are you sure you want to overwrite your existing Management Rules?",
                                                     "Import completed successfully."}));
  ASSERT_NO_FATAL_FAILURE(FinishCycles());
  EXPECT_EQ(config.m_RuleList.GetCount(), 1);
  EXPECT_EQ(Occurrences(Subjects(config.m_InboxFolder), "imported"), 0);
  EXPECT_EQ(Occurrences(Subjects(Folder("Lists")), "imported "), kPerPass);
}


// Global Settings answered with OK as the worker begins each pass of its cycle: the window's
// reads and writes of the settings come after the worker's last use of them.
TEST_F(SettingsBesideEngineTest, GlobalSettingsOkAsEachPassBegins) {
  CConfigZB& config = Config();
  config.m_General.bCreateMonthly = TRUE;
  DeliverFor(kJunk, "each");
  DeliverFor(kRules, "each");
  DeliverFor(kDefaultRules, "each");
  for (int startPass = 0; startPass <= 5; ++startPass) {
    SCOPED_TRACE("start pass " + std::to_string(startPass));
    ::InterlockedExchange(&config.m_nStartPass, startPass);
    config.StartMainLoop();
    driver_.Click(IDOK);
    OpenGlobalSettings();
    EXPECT_FALSE(driver_.ranOut);
    ASSERT_NO_FATAL_FAILURE(FinishCycles());
  }
  EXPECT_EQ(Occurrences(Subjects(config.m_InboxFolder), "each"), 0);
  EXPECT_EQ(Count(config.m_Spam.SpamLocation), kPerPass);
  EXPECT_EQ(Count(Folder("Lists")), kPerPass);
  EXPECT_EQ(Count(Folder("Filed")), kPerPass);
}

}  // namespace
