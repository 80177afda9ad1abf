// The engine's main loop in virtual time: whole cycles with their passes in order and the wait
// between them by CPU usage, the start pass, a restart skipping the wait, a pause parking the
// worker, the refresh of an old object, the mail client gone, the new-mail queue, and one worker
// per object.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/mfc/CWinThread.h"
#include "tests/engine/EngineTestFixture.h"

namespace {

// What the hooks see; the hooks are plain functions, as the application's are.
struct HookState {
  CConfigZB* config = nullptr;
  std::atomic<int> cycles{0};
  std::vector<int64_t> cycleSeconds;
  int stopAtCycle = 2;
  bool restartInHook = false;
  bool pauseInHook = false;
  std::atomic<int> refreshes{0};
  std::atomic<int> gone{0};
  std::atomic<int> goneStop{-1};
};
HookState g_hooks;

void CycleHook() {
  g_hooks.cycleSeconds.push_back(platform::Clock::NowUnixMicros() / 1000000);
  int cycle = ++g_hooks.cycles;
  if (g_hooks.restartInHook) ::InterlockedExchange(&g_hooks.config->m_bRestartRequested, TRUE);
  if (g_hooks.pauseInHook && cycle == 1) g_hooks.config->PauseMainLoop();
  if (cycle >= g_hooks.stopAtCycle) ::InterlockedExchange(&g_hooks.config->m_bStopRequested, TRUE);
}
void RefreshHook() { ++g_hooks.refreshes; }
void GoneHook(BOOL bStop) {
  ++g_hooks.gone;
  g_hooks.goneStop = bStop;
}

class MainLoopTest : public zbtest::EngineTest {
 protected:
  void SetUp() override {
    zbtest::EngineTest::SetUp();
    // Noon of a fixed day: the hours a test lets pass never cross midnight, where the log starts
    // afresh and loses the lines the test looks for.
    platform::Clock::MakeVirtual(1796126400LL * 1000000);  // 2026-12-01 12:00 UTC
    config_->m_CreationTime = CTime::GetCurrentTime();
    g_hooks.~HookState();
    new (&g_hooks) HookState();
    g_hooks.config = config_.get();
    config_->m_pfnCycleHook = CycleHook;
    config_->m_pfnRefreshHook = RefreshHook;
    config_->m_pfnOutlookGoneHook = GoneHook;
    Open();
    config_->m_General.bDebugGeneral = TRUE;
  }
  // The passes' lines of the log, in order (with DEBUG GENERAL each line also names the object).
  std::vector<std::string> PassLines() {
    std::vector<std::string> passes;
    for (const std::string& line : LogMessages()) {
      size_t at = line.find(": Processing ");
      if (at != std::string::npos && line.back() == '.') passes.push_back(line.substr(at + 2));
    }
    return passes;
  }
};

TEST_F(MainLoopTest, CycleRunsThePassesInOrderAndWaitsByCpuUsage) {
  struct Case {
    int cpuType;
    int64_t waitSeconds;
  } cases[] = {{4, 30}, {2, 60}, {0, 90}};
  for (const Case& c : cases) {
    g_hooks.cycles = 0;
    g_hooks.cycleSeconds.clear();
    config_->m_General.nCpuUsageType = c.cpuType;
    config_->StartMainLoop();
    JoinWorker();
    ASSERT_EQ(g_hooks.cycleSeconds.size(), 2u);
    // Each turn of the wait is 100 ms plus the check's throttle; the passes take no virtual time
    // beyond their checks' throttle.
    int64_t gap = g_hooks.cycleSeconds[1] - g_hooks.cycleSeconds[0];
    EXPECT_GE(gap, c.waitSeconds) << "CPU type " << c.cpuType;
    EXPECT_LE(gap, c.waitSeconds + 5) << "CPU type " << c.cpuType;
  }
  std::vector<std::string> cycle = {"Processing Junk E-mail...", "Processing Rules...", "Processing Default Rules...",
                                    "Processing Clerk...", "Processing Monthly Folders...", "Processing Archive...",
                                    "Processing Expired Rules..."};
  std::vector<std::string> passes = PassLines();
  ASSERT_GE(passes.size(), cycle.size());
  EXPECT_EQ(std::vector<std::string>(passes.begin(), passes.begin() + cycle.size()), cycle);
  std::string log = Log();
  EXPECT_EQ(Occurrences(log, "Entering main loop..."), 3);
  EXPECT_EQ(Occurrences(log, "Main loop wait type: 0"), 3);
  EXPECT_EQ(Occurrences(log, "Finished waiting, starting over..."), 3);
  EXPECT_EQ(Occurrences(log, "Exiting main loop..."), 3);
  EXPECT_EQ(Occurrences(log, "Processing Rules..."), 3);

  // Suspended rules: the Rules pass is left out without a word; the others still run.
  std::filesystem::remove(root_.Path() / "drive_c/Data/ZB - General Operations.log");
  g_hooks.cycles = 0;
  config_->m_RuleList.m_bSuspended = TRUE;
  config_->StartMainLoop();
  JoinWorker();
  passes = PassLines();
  EXPECT_EQ(std::count(passes.begin(), passes.end(), "Processing Rules..."), 0);
  EXPECT_EQ(std::count(passes.begin(), passes.end(), "Processing Default Rules..."), 1);
}

TEST_F(MainLoopTest, StartPassChoosesWhereTheNextCycleBegins) {
  struct Case {
    int startPass;
    std::vector<std::string> first;
  } cases[] = {
      {1, {"Processing Rules...", "Processing Default Rules...", "Processing Clerk...", "Processing Monthly Folders...",
           "Processing Archive...", "Processing Expired Rules...", "Processing Junk E-mail..."}},
      {2, {"Processing Default Rules...", "Processing Clerk...", "Processing Monthly Folders...", "Processing Archive...",
           "Processing Expired Rules...", "Processing Junk E-mail..."}},
      {3, {"Processing Clerk...", "Processing Monthly Folders...", "Processing Archive...", "Processing Expired Rules...",
           "Processing Junk E-mail..."}},
      {4, {"Processing Monthly Folders...", "Processing Archive...", "Processing Expired Rules...",
           "Processing Junk E-mail..."}},
      {5, {"Processing Archive...", "Processing Expired Rules...", "Processing Junk E-mail..."}},
      {7, {"Processing Junk E-mail...", "Processing Rules..."}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(root_.Path() / "drive_c/Data/ZB - General Operations.log");
    g_hooks.cycles = 0;
    ::InterlockedExchange(&config_->m_nStartPass, c.startPass);
    config_->StartMainLoop();
    JoinWorker();
    std::vector<std::string> passes = PassLines();
    ASSERT_GE(passes.size(), c.first.size());
    EXPECT_EQ(std::vector<std::string>(passes.begin(), passes.begin() + c.first.size()), c.first)
        << "start pass " << c.startPass;
    EXPECT_EQ(config_->m_nStartPass, 0);
  }
}

TEST_F(MainLoopTest, RestartSkipsTheWaitAndOnlyEndsAWaitOfTypeZero) {
  g_hooks.restartInHook = true;
  config_->StartMainLoop();
  JoinWorker();
  ASSERT_EQ(g_hooks.cycleSeconds.size(), 2u);
  EXPECT_LT(g_hooks.cycleSeconds[1] - g_hooks.cycleSeconds[0], 5);
  EXPECT_EQ(Occurrences(Log(), "Waiting..."), 0);

  // RequestRestart acts only on a worker in its wait and with the wait type 0.
  struct Case {
    LONG waiting;
    int waitType;
    LONG restart;
  } cases[] = {{1, 0, 1}, {1, 1, 0}, {0, 0, 0}};
  for (const Case& c : cases) {
    config_->m_bRestartRequested = 0;
    config_->m_bWaiting = c.waiting;
    config_->m_General.nMainLoopWaitType = c.waitType;
    config_->RequestRestart();
    EXPECT_EQ(config_->m_bRestartRequested, c.restart) << c.waiting << " " << c.waitType;
  }
  config_->m_bWaiting = 0;
}

TEST_F(MainLoopTest, PauseParksTheWorkerUntilContinued) {
  config_->m_Spam.RejectDomains.Add("@spam.test");
  Deliver("", "bad@spam.test", "Buy", 0);
  g_hooks.pauseInHook = true;
  int64_t start = platform::Clock::NowUnixMicros();
  config_->StartMainLoop();
  // Parked: hours pass in virtual time, and neither the junk pass nor a second cycle runs.
  ASSERT_TRUE(WaitUntil([&] { return platform::Clock::NowUnixMicros() - start > 3600LL * 1000000; }));
  EXPECT_EQ(g_hooks.cycles.load(), 1);
  EXPECT_EQ(Count(config_->m_InboxFolder), 1);
  config_->ContinueMainLoop();
  JoinWorker();
  EXPECT_EQ(Count(config_->m_InboxFolder), 0);
  EXPECT_EQ(Count(config_->m_Spam.SpamLocation), 1);
  EXPECT_EQ(g_hooks.cycles.load(), 2);
  std::string log = Log();
  EXPECT_NE(log.find("Pausing main loop..."), std::string::npos);
  EXPECT_NE(log.find("Exiting main loop pause..."), std::string::npos);
}

TEST_F(MainLoopTest, AnObjectSixHoursOldIsRefreshedFromItsFirstCycleAfterThat) {
  struct Case {
    int ageMinutes;
    int refreshes;
    int cycles;
  } cases[] = {{359, 0, 2}, {360, 1, 0}};
  for (const Case& c : cases) {
    g_hooks.cycles = 0;
    g_hooks.refreshes = 0;
    config_->m_CreationTime = CTime::GetCurrentTime() - CTimeSpan(0, 0, c.ageMinutes, 0);
    // The five-hours-59 object reaches six hours during its wait; the test stops it first.
    g_hooks.stopAtCycle = 1;
    config_->StartMainLoop();
    JoinWorker();
    ASSERT_TRUE(WaitUntil([&] { return g_hooks.refreshes.load() == c.refreshes; }));
    EXPECT_EQ(g_hooks.cycles.load(), c.cycles == 0 ? 0 : 1) << c.ageMinutes;
  }
}

TEST_F(MainLoopTest, MailClientGoneEndsTheLoopAndCallsItsHookOnce) {
  platform::RegisterThisProcess("C:\\Tests\\engine_test.exe");
  config_->StartMainLoop();
  JoinWorker();
  EXPECT_EQ(g_hooks.gone.load(), 1);
  EXPECT_EQ(g_hooks.goneStop.load(), FALSE);
  EXPECT_EQ(g_hooks.cycles.load(), 0);
  EXPECT_EQ(Occurrences(Log(), "Shutting down... Outlook.exe is no longer running."), 1);
}

TEST_F(MainLoopTest, NewMailIsQueuedOnceAndTakenOnceByTheNextCheck) {
  config_->m_Spam.RejectDomains.Add("@spam.test");
  Deliver("", "bad@spam.test", "Buy", 0);
  Deliver("", "friend@example.org", "Hi", 0);
  ASSERT_TRUE(config_->m_InboxFolder.UpdateMessages(NULL));
  for (int i = 0; i < config_->m_InboxFolder.GetMessageCount(); ++i) {
    CBinaryValue id;
    id.Copy(config_->m_InboxFolder.GetMessage(i)->m_EntryID);
    config_->QueueNewMail(id);
    config_->QueueNewMail(id);
  }
  config_->m_InboxFolder.ClearMessages();
  EXPECT_EQ(config_->m_NewMailQueue.GetCount(), 2);
  ASSERT_TRUE(config_->CheckContinue());
  EXPECT_EQ(config_->m_NewMailQueue.GetCount(), 0);
  EXPECT_EQ(Subjects(config_->m_Spam.SpamLocation), "Buy");
  EXPECT_EQ(Subjects(config_->m_InboxFolder), "Hi");
  EXPECT_EQ(Occurrences(Log(), "Processing new mail: "), 2);
}

TEST_F(MainLoopTest, OneWorkerPerObjectAndStopOfNoWorkerIsImmediate) {
  EXPECT_TRUE(config_->StopMainLoop());
  g_hooks.stopAtCycle = 1000;
  config_->StartMainLoop();
  // A second start waits for the first worker and starts a fresh one in its place.
  config_->StartMainLoop();
  ASSERT_TRUE(WaitUntil([&] { return g_hooks.cycles.load() >= 2; }));
  EXPECT_EQ(config_->m_bExited, 0);
  EXPECT_TRUE(config_->StopMainLoop());
  EXPECT_EQ(config_->m_bExited, 1);
  EXPECT_EQ(config_->m_pWorkerThread, nullptr);
  // Stopped by the user: nothing starts.
  config_->m_bUserStopped = TRUE;
  config_->StartMainLoop();
  EXPECT_EQ(config_->m_bExited, 1);
  EXPECT_EQ(config_->m_pWorkerThread, nullptr);
}

}  // namespace

namespace {

std::atomic<bool> g_stuck{false};
std::atomic<bool> g_release{false};
void StuckHook() {
  g_stuck = true;
  while (!g_release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST_F(MainLoopTest, StopGivesUpAfterItsWaitWhileTheWorkerIsStuckAndTheObjectWaitsForIt) {
  config_->m_pfnCycleHook = StuckHook;
  config_->StartMainLoop();
  ASSERT_TRUE(WaitUntil([] { return g_stuck.load(); }));
  int64_t start = platform::Clock::NowUnixMicros();
  EXPECT_FALSE(config_->StopMainLoop());
  // 91 waits of half a second, in virtual time.
  EXPECT_GE((platform::Clock::NowUnixMicros() - start) / 1000, 45500);
  EXPECT_EQ(CConfigZB::ReadFlag(config_->m_bExited), 0);
  // Nothing starts a second worker meanwhile.
  config_->StartMainLoop();
  EXPECT_EQ(CConfigZB::ReadFlag(config_->m_bExited), 0);
  g_release = true;
  JoinWorker();
}

TEST_F(MainLoopTest, AHoldWaitsForTheWorkerToParkAtItsNextCheckAndGivesUpWhileItIsStuck) {
  g_stuck = false;
  g_release = false;
  config_->m_Spam.RejectDomains.Add("@spam.test");
  Deliver("", "bad@spam.test", "Buy", 0);
  // No worker: held at once.
  ASSERT_TRUE(config_->HoldMainLoop(0));
  config_->ReleaseMainLoop();

  // A worker stuck inside its cycle never parks: the hold gives up and leaves nothing behind.
  config_->m_pfnCycleHook = StuckHook;
  config_->StartMainLoop();
  ASSERT_TRUE(WaitUntil([] { return g_stuck.load(); }));
  EXPECT_FALSE(config_->HoldMainLoop(200));
  EXPECT_EQ(CConfigZB::ReadFlag(config_->m_nHolds), 0);

  // Once it goes on, it parks at the check before the junk pass and stays while held.
  std::thread release([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_release = true;
  });
  ASSERT_TRUE(config_->HoldMainLoop());
  release.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Count(config_->m_InboxFolder), 1);
  config_->ReleaseMainLoop();
  // Looked at only while held: the junk pass ran once let go.
  ASSERT_TRUE(WaitUntil([this] {
    if (!config_->HoldMainLoop()) return false;
    int junk = Count(config_->m_Spam.SpamLocation);
    config_->ReleaseMainLoop();
    return junk == 1;
  }));
  ASSERT_TRUE(config_->StopMainLoop());
  EXPECT_EQ(Count(config_->m_InboxFolder), 0);
}

}  // namespace
