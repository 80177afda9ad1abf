// The setup's progress runner: the work on the calling thread, the window on a thread of its
// own (or none), closing the windows while the work runs, and the background's colours.
#include <gtest/gtest.h>

#include "platform/win/WinThreads.h"
#include "platform/win/WinWindows.h"
#include "setup/CBackgroundDlg.h"
#include "support/TestRoot.h"

namespace {

// Records what the work saw and that the runner deleted the window object.
struct Observed {
  bool deleted = false;
  bool windowDuringWork = false;
  bool windowAfterClose = false;
  bool cancelled = false;
  DWORD workThread = 0;
};
Observed* g_seen = nullptr;

class CWatchedBackground : public CBackgroundDlg {
 public:
  CWatchedBackground() : CBackgroundDlg(267) {}
  ~CWatchedBackground() override { g_seen->deleted = true; }
};

class CWatchedCopyWindow : public CSetupProgressDlg {
 public:
  CWatchedCopyWindow() : CSetupProgressDlg(NULL, 297, 1122, 0, 1112, 1060) {}
  ~CWatchedCopyWindow() override { g_seen->deleted = true; }
};

// Closes the window from outside while the work runs, as the user's close box or Esc would.
int CloseDuringWork(CKLVProgressDlg* pWindow) {
  g_seen->workThread = ::GetCurrentThreadId();
  g_seen->windowDuringWork = pWindow->m_hWnd && ::IsWindow(pWindow->m_hWnd);
  if (g_seen->windowDuringWork) {
    ::SendMessageA(pWindow->m_hWnd, WM_CLOSE, 0, 0);
    g_seen->windowAfterClose = ::IsWindow(pWindow->m_hWnd) != FALSE;
    g_seen->cancelled = pWindow->IsCancelled();
  }
  return 7;
}

TEST(CSetupProgressDlgTest, WindowlessWorkRunsAtOnceOnTheCallerAndTheObjectIsDeleted) {
  zbtest::ScopedTestRoot root;
  Observed seen;
  g_seen = &seen;
  auto* pWindow = new CWatchedBackground;
  pWindow->m_bWindowless = 1;
  pWindow->m_pfnWork = CloseDuringWork;
  EXPECT_EQ(7, RunProgressWindow(pWindow));
  EXPECT_TRUE(seen.deleted);
  EXPECT_FALSE(seen.windowDuringWork);
  EXPECT_EQ(::GetCurrentThreadId(), seen.workThread);
}

TEST(CSetupProgressDlgTest, ClosingAWindowWhileTheWorkRunsNeverEndsItUnderTheWork) {
  zbtest::ScopedTestRoot root;
  for (bool background : {true, false}) {
    SCOPED_TRACE(background ? "background window" : "copy window");
    Observed seen;
    g_seen = &seen;
    CSetupProgressDlg* pWindow = background ? static_cast<CSetupProgressDlg*>(new CWatchedBackground)
                                            : static_cast<CSetupProgressDlg*>(new CWatchedCopyWindow);
    pWindow->m_pfnWork = CloseDuringWork;
    EXPECT_EQ(7, RunProgressWindow(pWindow));
    EXPECT_TRUE(seen.windowDuringWork);
    EXPECT_TRUE(seen.windowAfterClose);
    // The copy window takes the close as Cancel; the background ignores it.
    EXPECT_EQ(!background, seen.cancelled);
    EXPECT_EQ(::GetCurrentThreadId(), seen.workThread);
    EXPECT_TRUE(seen.deleted);
  }
}

TEST(CSetupProgressDlgTest, GradientColoursBySchemeAndBand) {
  struct Case {
    int scheme;
    int band;
    COLORREF colour;
  } cases[] = {
      {-1, 0, RGB(28, 28, 28)}, {-1, 191, RGB(219, 219, 219)}, {1, 100, RGB(128, 128, 128)},
      {0, 191, RGB(191, 0, 0)}, {2, 0, RGB(192, 192, 0)},       {3, 191, RGB(0, 1, 0)},
      {4, 50, RGB(0, 0, 50)},   {5, 10, RGB(10, 0, 10)},       {6, 0, RGB(200, 0, 0)},
      {6, 191, RGB(200, 191, 95)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.colour, CBackgroundDlg::BandColour(c.scheme, c.band)) << c.scheme << " " << c.band;
  }
}

}  // namespace
