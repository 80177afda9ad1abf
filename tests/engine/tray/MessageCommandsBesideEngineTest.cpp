// The message commands while the engine's worker runs its passes: Create Management Rule,
// Accelerate Rule, Move to Default and Add to SPAM Rules, sent one after the other from the
// user-interface thread while the worker is inside its junk, rules or default-rules pass over a
// few hundred messages, some of them marked for examination. Each command does what it does
// alone, the worker's moves are all made, nothing is lost, each examination report holds its
// own message only, and the counters count every move.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/win/MachineRoot.h"
#include "tests/engine/tray/CommandAppFixture.h"

namespace {

using zbtest::CommandAppTest;

std::atomic<int> g_cycles{0};
std::mutex g_noticesLock;
std::vector<std::string> g_notices;

void CountCycle() { ++g_cycles; }
void RecordNotice(const CString& subject) {
  std::lock_guard<std::mutex> hold(g_noticesLock);
  g_notices.push_back(std::string(subject));
}

const int kRounds = 12;
const int kBulk = 300;
const int kMarked = 30;
const char kAlreadyText[] = "You already have a Management Rule set up that processes the message you selected.";

class MessageCommandsBesideEngineTest : public CommandAppTest {
 protected:
  void SetUp() override {
    CommandAppTest::SetUp();
    SetUpEngineBesideCommands();
    CConfigZB& config = Config();
    config.m_pfnCycleHook = CountCycle;
    config.m_pfnShowMessageHook = RecordNotice;
    // The test's own Inbox object: the configuration's is the worker's, which renews it at
    // every cycle.
    PointAt(inbox_, config.m_InboxFolder);
    g_cycles = 0;
    g_notices.clear();
  }

  static std::string Name(const char* kind, int phase, int k) {
    return std::string(kind) + " " + std::to_string(phase) + "-" + std::to_string(k);
  }

  // The command targets of one phase: for Accelerate Rule (and Create Management Rule, which a
  // rule already covers) list mail younger than the rule's age, delivered in the order of the
  // rounds; for Move to Default young mail; for Add to SPAM Rules young mail of senders of
  // their own.
  void DeliverTargets(int phase) {
    time_t now = time_t(platform::Clock::NowUnixMicros() / 1000000);
    for (int k = 0; k < kRounds; ++k) {
      DeliverAt("", "acc@lists.test", Name("acc", phase, k), now - 5 * 86400 + k * 60);
      Deliver("", "friend@example.com", Name("mine", phase, k), 1);
      Deliver("", "s" + std::to_string(phase) + "x" + std::to_string(k) + "@spam.example", Name("spam", phase, k), 1);
    }
  }

  // Waits until the worker has begun a cycle after the one counted at `before`.
  static bool WaitForCycle(int before, CConfigZB* restart = nullptr) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (g_cycles <= before) {
      if (std::chrono::steady_clock::now() > end) return false;
      if (restart) restart->RequestRestart();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  // Starts the worker at the pass, sends the rounds of commands while it works and lets it
  // finish its cycle.
  void RunPhase(int phase, int startPass) {
    CConfigZB& config = Config();
    ::InterlockedExchange(&config.m_nStartPass, startPass);
    int before = g_cycles;
    config.StartMainLoop();
    ASSERT_TRUE(WaitForCycle(before));
    for (int k = 0; k < kRounds; ++k) {
      SCOPED_TRACE("phase " + std::to_string(phase) + ", round " + std::to_string(k));
      driver_.boxes.clear();
      Command(8, inbox_, {Name("acc", phase, k).c_str()});
      EXPECT_EQ(driver_.boxes, std::vector<std::string>{kAlreadyText});
      driver_.boxes.clear();
      Command(9, inbox_, {Name("acc", phase, k).c_str()});
      Command(10, inbox_, {Name("mine", phase, k).c_str()});
      driver_.Click(1194);  // the sender is spam
      driver_.Click(IDOK);
      Command(7, inbox_, {Name("spam", phase, k).c_str()});
      EXPECT_EQ(driver_.boxes, std::vector<std::string>{});
      EXPECT_FALSE(driver_.ranOut);
    }
    // The cycle the commands ran beside ends; the next begins once its wait is cut short.
    ASSERT_TRUE(WaitForCycle(before + 1, &config));
    ASSERT_TRUE(config.StopMainLoop());
  }

  static int Listed(const std::string& subjects, const std::string& prefix) {
    return Occurrences("," + subjects, "," + prefix);
  }

  static DWORD Counter(const char* name) {
    CRegistryKey key;
    DWORD value = 0;
    EXPECT_TRUE(key.Open(HKEY_CURRENT_USER, "Software\\Kelvanta\\Zorbel 6.0\\Test", KEY_READ, FALSE));
    EXPECT_TRUE(key.GetDWordValue(name, value, 0, TRUE)) << name;
    return value;
  }

  CMapiFolder inbox_;
};

TEST_F(MessageCommandsBesideEngineTest, CommandsBesideEachPassDoWhatTheyDoAloneAndTheWorkerLosesNothing) {
  CConfigZB& config = Config();
  // Phase 0 beside the junk pass, 1 beside the rules pass (with marked mail among it), 2 beside
  // the default-rules pass.
  std::vector<std::string> marked;
  for (int phase = 0; phase < 3; ++phase) {
    SCOPED_TRACE("phase " + std::to_string(phase));
    for (int i = 0; i < kBulk; ++i) {
      std::string n = std::to_string(i);
      if (phase == 0) Deliver("", "x" + n + "@junk.example", Name("junk", phase, i), 2);
      if (phase == 1) Deliver("", "news@lists.test", Name("list", phase, i), 40);
      if (phase == 2) Deliver("", "old" + n + "@example.com", Name("old", phase, i), 90);
    }
    DeliverTargets(phase);
    if (phase == 1) {
      for (int i = 0; i < kMarked; ++i) {
        std::string subject = Name("list", phase, i * (kBulk / kMarked));
        config.m_RuleExamineList.SetAt(IdOf(inbox_, subject.c_str()), subject.c_str());
        marked.push_back(subject);
      }
    }
    size_t starts = NotepadStarts();
    RunPhase(phase, phase);
    if (HasFatalFailure()) return;

    const std::string inbox = Subjects(config.m_InboxFolder);
    const std::string junk = Subjects(config.m_Spam.SpamLocation);
    const std::string lists = Subjects(Folder("Lists"));
    const std::string filed = Subjects(Folder("Filed"));
    for (const char* kind : {"acc", "mine", "spam", "junk", "list", "old"}) {
      std::string prefix = Name(kind, phase, 0).substr(0, strlen(kind) + 2);
      std::string kindName = kind;
      int expected = kindName == "junk" || kindName == "list" || kindName == "old" ? kBulk : kRounds;
      if ((kindName == "junk" && phase != 0) || (kindName == "list" && phase != 1) || (kindName == "old" && phase != 2))
        expected = 0;
      const std::string& holder = kindName == "acc" || kindName == "list" ? lists
                                  : kindName == "mine" || kindName == "old" ? filed
                                                                            : junk;
      EXPECT_EQ(Listed(holder, prefix), expected) << kind;
      EXPECT_EQ(Listed(inbox, prefix), 0) << kind << ": " << inbox;
    }
    if (phase == 1) {
      // Each marked message reported once, by whichever run met it, with its own lines only.
      EXPECT_EQ(NotepadStarts(), starts + kMarked);
      std::vector<platform::ProgramStart> started = platform::StartedPrograms();
      for (size_t i = starts; i < started.size(); ++i) {
        platform::ProgramStart& start = started[i];
        std::string path = start.command_line.substr(start.command_line.rfind(" \"") + 2);
        path.pop_back();
        CStringArray lines;
        CFileSystem files;
        ASSERT_TRUE(files.ReadLines(path.c_str(), lines)) << path;
        std::string report;
        for (INT_PTR l = 0; l < lines.GetSize(); ++l) report += std::string(lines[l]) + "\n";
        EXPECT_EQ(Occurrences(report, "Subject: "), 1) << report;
        EXPECT_EQ(Occurrences(report, "Zorbel Management Rules have examined this message."), 1) << report;
        EXPECT_EQ(Occurrences(report, "Zorbel has processed this message."), 1) << report;
      }
      std::lock_guard<std::mutex> hold(g_noticesLock);
      std::vector<std::string> notices = g_notices;
      std::sort(notices.begin(), notices.end());
      std::vector<std::string> expected = marked;
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(notices, expected);
    }
  }
  // Every move counted, from whichever thread it was made.
  EXPECT_EQ(Counter("Total JunkMail Processed"), DWORD(Count(config.m_Spam.SpamLocation)));
  EXPECT_EQ(Counter("Total Rules Processed"), DWORD(Count(Folder("Lists"))));
}


// The automatic clerk makes a folder and a rule for each correspondent on the worker, beside
// Create Management Rule and Accelerate Rule, which read the rules: each command waits for the
// worker between two messages, so the rule list never changes under it.
TEST_F(MessageCommandsBesideEngineTest, AutomaticClerkBesideHeldCommandsMakesEveryRuleOnce) {
  CConfigZB& config = Config();
  config.m_pfnClerkHook = ClerkPromptCallback;
  config.ResetClerkPromptCount();
  config.m_Clerk.nPromptType = 2;
  config.m_Clerk.nPromptAmount = 2;
  config.m_General.nMainLoopWaitType = 0;
  const int kPeople = 30;
  for (int i = 0; i < kPeople; ++i) {
    std::string from = "Person " + std::to_string(i) + " <p" + std::to_string(i) + "@corr.test>";
    Deliver("", from, "corr " + std::to_string(i) + " a", 10);
    Deliver("", from, "corr " + std::to_string(i) + " b", 10);
  }
  DeliverTargets(0);
  ::InterlockedExchange(&config.m_nStartPass, 3);  // the clerk
  int before = g_cycles;
  config.StartMainLoop();
  ASSERT_TRUE(WaitForCycle(before));
  for (int k = 0; k < kRounds; ++k) {
    SCOPED_TRACE("round " + std::to_string(k));
    driver_.boxes.clear();
    Command(8, inbox_, {Name("acc", 0, k).c_str()});
    EXPECT_EQ(driver_.boxes, std::vector<std::string>{kAlreadyText});
    driver_.boxes.clear();
    Command(9, inbox_, {Name("acc", 0, k).c_str()});
    EXPECT_EQ(driver_.boxes, std::vector<std::string>{});
  }
  // The clerk goes on until every correspondent has its rule; the count is read while held.
  ASSERT_TRUE(WaitUntil([&] {
    config.RequestRestart();
    if (!config.HoldMainLoop()) return false;
    int rules = config.m_RuleList.GetCount();
    config.ReleaseMainLoop();
    return rules >= 1 + kPeople;
  }));
  ASSERT_TRUE(config.StopMainLoop());
  EXPECT_EQ(config.m_RuleList.GetCount(), 1 + kPeople);
  CMapiFolder& location = config.m_General.DefaultLocFolder;
  ASSERT_TRUE(location.LoadFolders(TRUE, TRUE));
  EXPECT_EQ(location.GetSubfolderCount(), kPeople);
  EXPECT_EQ(Listed(Subjects(Folder("Lists")), "acc 0-"), kRounds);
}

// A box the worker shows is a wait for the user: a command beside it is taken at once rather
// than after the hold's 20 seconds.
class BoxOnWorkerDriver : public zbtest::AnsweringDriver {
 public:
  explicit BoxOnWorkerDriver(std::string start) : start_(std::move(start)) {}
  void OnModalIdle(HWND top) override {
    platform::DesktopWindow window;
    if (platform::Desktop::Describe(top, &window) && window.messageBox && window.boxText.rfind(start_, 0) == 0) {
      shown = true;
      if (!answer) {
        // Another idle turn soon, to look again.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ::PostMessageA(top, WM_NULL, 0, 0);
        return;
      }
      platform::Desktop::Click(top, IDYES);
      platform::Desktop::Click(top, IDOK);
      answered = true;
      return;
    }
    zbtest::AnsweringDriver::OnModalIdle(top);
  }
  std::atomic<bool> shown{false};
  std::atomic<bool> answer{false};
  std::atomic<bool> answered{false};

 private:
  std::string start_;
};

TEST_F(MessageCommandsBesideEngineTest, ACommandBesideABoxOfTheWorkerIsTakenAtOnce) {
  struct Case {
    const char* box;
    int startPass;
  } cases[] = {
      // The rules pass met a message marked for examination and could not write its report.
      {"Could not write the report in the temporary folder.", 1},
      // The automatic clerk asks whether the rule it made gets its mirror.
      {"You have created a rule to move messages you ", 3},
  };
  CConfigZB& config = Config();
  config.m_pfnShowMessageHook = NULL;
  config.m_pfnClerkHook = ClerkPromptCallback;
  config.m_Clerk.nPromptAmount = 2;
  config.m_Clerk.nAutoReverseType = 1;  // asked
  config.m_General.bPromptReversal = TRUE;
  platform::MachineRoot::SetSetting("TempPath", "C:\\No Such Folder\\");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    BoxOnWorkerDriver driver(c.box);
    std::string mine = "mine " + std::to_string(c.startPass);
    if (c.startPass == 1) {
      Deliver("", "news@lists.test", "examined", 40);
      config.m_RuleExamineList.SetAt(IdOf(inbox_, "examined"), "examined");
    } else {
      config.m_Clerk.nPromptType = 2;
      Deliver("", "Ann <ann@corr.test>", "ann 1", 10);
      Deliver("", "Ann <ann@corr.test>", "ann 2", 10);
    }
    Deliver("", "friend@example.com", mine, 1);
    ::InterlockedExchange(&config.m_nStartPass, c.startPass);
    config.StartMainLoop();
    ASSERT_TRUE(WaitUntil([&] { return driver.shown.load(); }));
    auto start = std::chrono::steady_clock::now();
    Command(10, inbox_, {mine.c_str()});
    auto taken = std::chrono::steady_clock::now() - start;
    driver.answer = true;
    // Answered before the stop, which would close the box unanswered.
    ASSERT_TRUE(WaitUntil([&] { return driver.answered.load(); }));
    EXPECT_EQ(driver.boxes, std::vector<std::string>{});
    // Far below the hold's 20 seconds even on a loaded machine.
    EXPECT_LT(taken, std::chrono::seconds(10));
    ASSERT_TRUE(config.StopMainLoop());
    EXPECT_EQ(Listed(Subjects(Folder("Filed")), mine), 1);
  }
  EXPECT_EQ(Subjects(Folder("Lists")), "examined");
  // The clerk's rule and the mirror it was answered yes for.
  EXPECT_EQ(config.m_RuleList.GetCount(), 3);
}

}  // namespace
