// Tests of the progress window: a work function on the worker thread reporting texts, both bars
// and counters while the user looks on, Cancel, Esc and the close box in the middle of the work,
// the bars' ends, and a window that cannot be created.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dialogs/framework/CKLVProgressDlg.h"
#include "platform/win/DesktopDriver.h"
#include "tests/dialogs/framework/FrameworkTestSupport.h"
#include "tests/support/HangBound.h"
#include "tests/support/TestResources.h"
#include "tests/support/TestRoot.h"

namespace {

const char kAnimation[] = "AVI 10184\n";

// Lets the work stop at numbered checkpoints until the window's thread has looked at the
// window: the work calls Reach(n), the driver runs the look for n on its next idle turn.
class CheckpointDriver : public platform::DesktopDriver {
 public:
  using Look = std::function<void(HWND)>;
  CheckpointDriver() { platform::Desktop::SetDriver(this); }
  ~CheckpointDriver() override { platform::Desktop::SetDriver(nullptr); }

  void At(int n, Look look) { m_looks[n] = std::move(look); }

  // Worker side.
  void Reach(CKLVProgressDlg* pProgress, int n) {
    std::unique_lock<std::mutex> lock(m_mu);
    m_reached = n;
    // Wakes the modal loop, which then goes idle and looks.
    if (pProgress->m_hWnd) ::PostMessageA(pProgress->m_hWnd, WM_NULL, 0, 0);
    m_cv.wait(lock, [&] { return m_released >= n; });
  }

  void OnModalIdle(HWND top) override {
    int n;
    {
      std::lock_guard<std::mutex> lock(m_mu);
      if (m_reached <= m_released) return;
      n = m_reached;
    }
    if (m_looks.count(n)) m_looks[n](top);
    {
      std::lock_guard<std::mutex> lock(m_mu);
      m_released = n;
    }
    m_cv.notify_all();
  }

 private:
  std::mutex m_mu;
  std::condition_variable m_cv;
  int m_reached = 0;
  int m_released = 0;
  std::map<int, Look> m_looks;
};

CheckpointDriver* g_driver = nullptr;

CKLVProgressDlg* MakeProgress(UINT nTemplateId) {
  return new CKLVProgressDlg(NULL, nTemplateId, 1122, 1121, 1120, 1119);
}

int BarPos(HWND dialog, int id) { return int(::SendDlgItemMessageA(dialog, id, PBM_GETPOS, 0, 0)); }
int BarUpper(HWND dialog, int id) { return int(::SendDlgItemMessageA(dialog, id, PBM_GETRANGE, FALSE, 0)); }
std::string Text(HWND dialog, int id) { return platform::Desktop::ControlText(dialog, id); }
std::string Title(HWND window) {
  char title[128] = {};
  ::GetWindowTextA(window, title, sizeof(title));
  return title;
}

// What the test's "Run Now" counts, handed to the work through the caller's context pointer.
struct Counters {
  std::map<std::string, int> values;
  DWORD workerThread = 0;
  int workerPriority = 0;
};

int CountingWork(CKLVProgressDlg* p) {
  Counters* counters = static_cast<Counters*>(p->m_pUserData);
  counters->workerThread = ::GetCurrentThreadId();
  counters->workerPriority = AfxGetThread() ? AfxGetThread()->GetThreadPriority() : -100;
  p->SetRange(10, 1);
  p->SetSecondaryRange(5, 1);
  p->SetText("Processing Inbox");
  for (int i = 0; i < 3; ++i) {
    counters->values["TOTAL"]++;
    if (i < 2) counters->values["MOVED"]++;
    p->Step(1);
  }
  counters->values["CREATED"] = 1;
  CString line;
  line.Format("TOTAL %d, MOVED %d, CREATED %d", counters->values["TOTAL"], counters->values["MOVED"],
              counters->values["CREATED"]);
  p->SetSecondaryText(line);
  p->StepSecondary(2);
  g_driver->Reach(p, 1);
  p->Step(20);  // past the end: stops one short of it
  p->FillSecondary();
  g_driver->Reach(p, 2);
  return 42;
}

TEST(CKLVProgressDlgTest, WorkOnItsThreadReportsTextsBarsAndCounters) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kAnimation);
  CheckpointDriver driver;
  g_driver = &driver;
  Counters counters;
  std::vector<std::string> seen;
  driver.At(1, [&](HWND w) {
    seen.push_back(Title(w) + "|" + Text(w, 1121) + "|" + Text(w, 1123));
    EXPECT_EQ(3, BarPos(w, 1122));
    EXPECT_EQ(10, BarUpper(w, 1122));
    EXPECT_EQ(2, BarPos(w, 1124));
    EXPECT_EQ(5, BarUpper(w, 1124));
    EXPECT_EQ(10184, int(::SendDlgItemMessageA(w, 1120, ACM_ZB_GETOPENED, 0, 0)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(w, 1119)));
  });
  driver.At(2, [&](HWND w) {
    EXPECT_EQ(9, BarPos(w, 1122));
    EXPECT_EQ(4, BarPos(w, 1124));
  });
  CKLVProgressDlg* p = MakeProgress(166);
  p->m_pfnWork = CountingWork;
  p->m_pUserData = &counters;
  p->m_nSecondaryBarId = 1124;
  p->m_nSecondaryTextId = 1123;
  p->m_nAviResourceId = 10184;
  p->m_Caption = "Run Now";
  EXPECT_EQ(42, p->Run());

  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ("Run Now|Processing Inbox|TOTAL 3, MOVED 2, CREATED 1", seen[0]);
  EXPECT_NE(::GetCurrentThreadId(), counters.workerThread);
  EXPECT_EQ(THREAD_PRIORITY_HIGHEST, counters.workerPriority);
  EXPECT_EQ(3, counters.values["TOTAL"]);
}

TEST(CKLVProgressDlgTest, TitleIsTheCallersCaptionOrTheTemplates) {
  for (const char* caption : {"Run Now", ""}) {
    zbtest::ScopedTestRoot root;
    CheckpointDriver driver;
    g_driver = &driver;
    std::string title;
    driver.At(1, [&](HWND w) { title = Title(w); });
    CKLVProgressDlg* p = MakeProgress(186);
    p->m_Caption = caption;
    p->m_pfnWork = [](CKLVProgressDlg* q) {
      g_driver->Reach(q, 1);
      return 3;
    };
    EXPECT_EQ(3, p->Run());
    EXPECT_EQ(*caption ? caption : "Zorbel", title);
  }
}

// The work stops at checkpoint 1 for the user's action, winds down once it sees the cancel,
// tries to change the text, and stops at checkpoint 2 for the test to look.
struct CancelRun {
  bool finished = false;
  int stepsAfterAction = 0;
};

int WorkUntilCancelled(CKLVProgressDlg* p) {
  CancelRun* run = static_cast<CancelRun*>(p->m_pUserData);
  p->SetRange(100000, 1);
  g_driver->Reach(p, 1);
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (p->Step(1) && std::chrono::steady_clock::now() < deadline) ++run->stepsAfterAction;
  p->SetText("Processing Sent Items");
  p->SetItemText(1123, "changed");
  g_driver->Reach(p, 2);
  // Still working after the window asked to close: the object must stay.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  p->SetSecondaryText("late");
  run->finished = true;
  return 5;
}

TEST(CKLVProgressDlgTest, CancelFreezesTheTextsAndTheWorkEndsTheWindow) {
  zbtest::ScopedTestRoot root;
  CheckpointDriver driver;
  g_driver = &driver;
  driver.At(1, [](HWND w) { platform::Desktop::Click(w, 1119); });
  driver.At(2, [](HWND w) {
    EXPECT_EQ("Processing cancel message, please wait...", Text(w, 1121));
    EXPECT_EQ("Working...", Text(w, 1123));
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(w, 1122)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(w, 1119)));
    EXPECT_TRUE(IsWindow(w));
  });
  CancelRun run;
  CKLVProgressDlg* p = MakeProgress(166);
  p->m_pfnWork = WorkUntilCancelled;
  p->m_pUserData = &run;
  p->m_nSecondaryTextId = 1123;
  EXPECT_EQ(5, p->Run());
  EXPECT_TRUE(run.finished);
}

// Esc and the close box while the work runs: the work is told to stop like Cancel tells it,
// Run returns IDCANCEL, and only after the work has returned.
TEST(CKLVProgressDlgTest, EscapeAndCloseBoxCancelTheWorkAndWaitForIt) {
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "close box" : "Esc");
    zbtest::ScopedTestRoot root;
    CheckpointDriver driver;
    g_driver = &driver;
    driver.At(1, [closeBox](HWND w) {
      if (closeBox) platform::Desktop::CloseBox(w);
      else platform::Desktop::PressEscape(w);
    });
    driver.At(2, [](HWND w) {
      EXPECT_TRUE(IsWindow(w));
      EXPECT_EQ("Processing cancel message, please wait...", Text(w, 1121));
    });
    CancelRun run;
    CKLVProgressDlg* p = MakeProgress(186);
    p->m_pfnWork = WorkUntilCancelled;
    p->m_pUserData = &run;
    EXPECT_EQ(IDCANCEL, p->Run());
    EXPECT_TRUE(run.finished);
  }
}

// Minimised with the window it was opened over while the work runs: both are shown again
// before the window closes.
TEST(CKLVProgressDlgTest, MinimisedWindowsAreShownAgainWhenTheWorkEnds) {
  zbtest::ScopedTestRoot root;
  zbtest::AddFrameworkTestTemplates();
  CheckpointDriver driver;
  g_driver = &driver;
  CKLVDialog owner(10004, NULL);
  ASSERT_TRUE(owner.CreateModeless());
  owner.ShowWindow(SW_SHOW);
  bool ownerMinimised = false;
  driver.At(1, [&](HWND w) {
    ::ShowWindow(w, SW_MINIMIZE);
    ownerMinimised = ::IsIconic(owner.m_hWnd) != FALSE;
  });
  CKLVProgressDlg* p = new CKLVProgressDlg(&owner, 186, 1122, 1121, 1120, 1119);
  p->m_pfnWork = [](CKLVProgressDlg* q) {
    g_driver->Reach(q, 1);
    return 4;
  };
  EXPECT_EQ(4, p->Run());
  EXPECT_TRUE(ownerMinimised);
  EXPECT_FALSE(::IsIconic(owner.m_hWnd));
  EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
  owner.DestroyWindow();
}

// The work asks its owner, a window of the calling thread, for a value after the user's action:
// Enter leaves the window to the work, and a window ended before its work (here by another
// party) still has the caller answer the work while it waits for it.
struct OwnerQuestion {
  HWND owner = NULL;
  std::string answer;
  bool windowAtEnd = false;
};

int WorkAskingTheOwner(CKLVProgressDlg* p) {
  OwnerQuestion* question = static_cast<OwnerQuestion*>(p->m_pUserData);
  const HWND window = p->m_hWnd;
  g_driver->Reach(p, 1);
  char text[32] = {};
  ::GetDlgItemTextA(question->owner, 1002, text, sizeof(text));
  question->answer = text;
  question->windowAtEnd = ::IsWindow(window) != FALSE;
  if (question->windowAtEnd) g_driver->Reach(p, 2);
  return 6;
}

TEST(CKLVProgressDlgTest, EnterLeavesTheWindowToTheWorkAndTheWaitAnswersTheWork) {
  struct Case {
    const char* name;
    std::function<void(HWND)> act;
    int result;
    bool windowAtEnd;
  } cases[] = {
      {"Enter", zbtest::PressEnterNow, 6, true},
      {"ended by another", [](HWND w) { ::EndDialog(w, IDABORT); }, IDABORT, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zbtest::ScopedTestRoot root;
    zbtest::AddFrameworkTestTemplates();
    CheckpointDriver driver;
    g_driver = &driver;
    CKLVDialog owner(10000, NULL);
    ASSERT_TRUE(owner.CreateModeless());
    ::SetDlgItemTextA(owner.m_hWnd, 1002, "12");
    driver.At(1, c.act);
    driver.At(2, [](HWND w) { EXPECT_EQ("Working...", Text(w, 1121)); });
    OwnerQuestion question;
    question.owner = owner.m_hWnd;
    CKLVProgressDlg* p = new CKLVProgressDlg(&owner, 186, 1122, 1121, 1120, 1119);
    p->m_pfnWork = WorkAskingTheOwner;
    p->m_pUserData = &question;
    int result = 0;
    {
      zbtest::HangBound bound(std::string("progress window, ") + c.name);
      result = p->Run();
    }
    EXPECT_EQ(c.result, result);
    EXPECT_EQ("12", question.answer);
    EXPECT_EQ(c.windowAtEnd, question.windowAtEnd);
    EXPECT_TRUE(::IsWindowEnabled(owner.m_hWnd));
    owner.DestroyWindow();
  }
}

TEST(CKLVProgressDlgTest, WithoutWorkTheWindowClosesByItselfWithOk) {
  zbtest::ScopedTestRoot root;
  CheckpointDriver driver;
  g_driver = &driver;
  EXPECT_EQ(IDOK, MakeProgress(186)->Run());
}

// The bars' ends and the secondary operations of a window without a second bar, read by the
// work itself (the bars answer the worker through the window's thread).
TEST(CKLVProgressDlgTest, BarsStopOneShortOfTheirEnd) {
  zbtest::ScopedTestRoot root;
  CheckpointDriver driver;
  g_driver = &driver;
  static std::vector<int> results;
  results.clear();
  CKLVProgressDlg* p = MakeProgress(186);
  p->m_pfnWork = [](CKLVProgressDlg* q) {
    HWND bar = ::GetDlgItem(q->m_hWnd, 1122);
    auto pos = [bar] { return int(::SendMessageA(bar, PBM_GETPOS, 0, 0)); };
    q->SetBarRange(1122, 10, 1);
    results.push_back(q->Step(10));  // position + n equal to the end
    results.push_back(pos());
    results.push_back(q->SetBarPos(1122, 10));  // at the end: refused, yet 1
    results.push_back(pos());
    q->SetBarPos(1122, 4);
    results.push_back(q->Step(0));
    results.push_back(pos());
    q->SetRange(20, 2);  // keeps the position
    results.push_back(pos());
    q->Step(2);
    results.push_back(pos());
    results.push_back(q->StepBar(1122, 100));
    results.push_back(pos());
    results.push_back(q->SetSecondaryPos(3));
    results.push_back(q->FillSecondary());
    results.push_back(q->StepSecondary(1));
    results.push_back(q->SetBarPos(1124, 1));  // no such bar in this window
    return 0;
  };
  EXPECT_EQ(0, p->Run());
  EXPECT_EQ((std::vector<int>{1, 9, 1, 9, 1, 4, 4, 8, 1, 19, 1, 1, 1, 0}), results);
}

// A window that cannot be made: the work still runs, without a window, and Run does not wait
// for the window's full time.
TEST(CKLVProgressDlgTest, WindowThatCannotBeMadeStillRunsTheWork) {
  zbtest::ScopedTestRoot root;
  static std::vector<int> results;
  results.clear();
  CKLVProgressDlg* p = MakeProgress(9);
  p->m_pfnWork = [](CKLVProgressDlg* q) {
    q->SetText("nothing to show");
    results.push_back(q->SetBarPos(1122, 1));
    results.push_back(q->Step(1));
    return 8;
  };
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(-1, p->Run());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  EXPECT_EQ((std::vector<int>{0, 1}), results);
}

}  // namespace
