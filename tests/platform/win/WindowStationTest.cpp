// Windows of another process: finding one or every window of a title, titles, posting and
// sending, liveness, ordering, and the desktop driver serving another process.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

#include "platform/win/DesktopDriver.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/WinDesktop.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinWindows.h"
#include "support/TestRoot.h"

namespace {

// The helper program with its standard output read line by line.
class Peer {
 public:
  explicit Peer(const std::string& args) {
    pipe_ = ::popen((zbtest::TestProgram("window_peer") + " " + args).c_str(), "r");
  }
  ~Peer() {
    if (pipe_) ::pclose(pipe_);
  }
  std::string ReadLine() {
    char buf[512];
    if (!pipe_ || !std::fgets(buf, sizeof buf, pipe_)) return "";
    std::string line(buf);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }
  // Reads "READY <pid> <hwnd>".
  bool Ready() {
    std::istringstream in(ReadLine());
    std::string word;
    long h = 0;
    in >> word >> pid >> h;
    hwnd = reinterpret_cast<HWND>(intptr_t(h));
    return word == "READY" && hwnd;
  }
  int Close() {
    int status = ::pclose(pipe_);
    pipe_ = nullptr;
    return status;
  }

  pid_t pid = 0;
  HWND hwnd = nullptr;

 private:
  FILE* pipe_ = nullptr;
};

TEST(WindowStationTest, FindSetTextPostSendAcrossProcesses) {
  zbtest::ScopedTestRoot root;
  Peer peer("owner 'Kelvanta Zorbel'");
  ASSERT_TRUE(peer.Ready());

  EXPECT_EQ(FindWindowA(nullptr, "Kelvanta Zorbel"), peer.hwnd);
  EXPECT_EQ(FindWindowA("peerwindow", "Kelvanta Zorbel"), peer.hwnd);  // class names ignore case
  EXPECT_EQ(FindWindowA(nullptr, "kelvanta zorbel"), nullptr);          // titles match exactly
  EXPECT_EQ(FindWindowA(nullptr, "Kelvanta"), nullptr);
  EXPECT_TRUE(IsWindow(peer.hwnd));
  DWORD pid = 0;
  EXPECT_NE(GetWindowThreadProcessId(peer.hwnd, &pid), 0u);
  EXPECT_EQ(pid, DWORD(peer.pid));

  // The command protocol: set the title, post WM_USER; the owner reads the title it was given.
  ASSERT_TRUE(SetWindowTextA(peer.hwnd, "%%%Context$$$2"));
  char title[64];
  EXPECT_EQ(GetWindowTextA(peer.hwnd, title, sizeof title), 14);
  EXPECT_STREQ(title, "%%%Context$$$2");
  EXPECT_EQ(GetWindowTextLengthA(peer.hwnd), 14);
  ASSERT_TRUE(PostMessageA(peer.hwnd, WM_USER, 7, 0));
  EXPECT_EQ(peer.ReadLine(), "USER 7 %%%Context$$$2");
  EXPECT_EQ(SendMessageA(peer.hwnd, WM_USER + 5, 40, 2), 42);
  EXPECT_EQ(SendMessageA(peer.hwnd, WM_USER, 8, 0), 4);
  EXPECT_EQ(peer.ReadLine(), "USER 8 %%%Context$$$2");

  // Placement of a foreign window, as the dispatcher restores a minimised window.
  EXPECT_FALSE(ShowWindow(peer.hwnd, SW_SHOWMINIMIZED));
  WINDOWPLACEMENT wp{};
  ASSERT_TRUE(GetWindowPlacement(peer.hwnd, &wp));
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWMINIMIZED));
  EXPECT_TRUE(ShowWindow(peer.hwnd, SW_RESTORE));
  ASSERT_TRUE(GetWindowPlacement(peer.hwnd, &wp));
  EXPECT_EQ(wp.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(peer.hwnd));
  EXPECT_TRUE(SetForegroundWindow(peer.hwnd));
  EXPECT_TRUE(BringWindowToTop(peer.hwnd));

  PostMessageA(peer.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.ReadLine(), "BYE");
  EXPECT_EQ(peer.Close(), 0);
  EXPECT_FALSE(IsWindow(peer.hwnd));
  EXPECT_EQ(FindWindowA(nullptr, "Kelvanta Zorbel"), nullptr);
}

// A send with a time-out to a window whose thread is busy returns at the time-out, and what was
// not yet taken is withdrawn: once the thread is free, the title is still its own. A thread
// that serves in time gives its answer.
TEST(WindowStationTest, ASendWithATimeOutLeavesABusyWindowAndIsWithdrawn) {
  zbtest::ScopedTestRoot root;
  Peer peer("owner 'Kelvanta Zorbel'");
  ASSERT_TRUE(peer.Ready());
  ASSERT_TRUE(PostMessageA(peer.hwnd, WM_USER + 6, 6000, 0));
  ASSERT_EQ(peer.ReadLine(), "BUSY");
  const DWORD start = GetTickCount();
  DWORD_PTR result = 7;
  EXPECT_EQ(SendMessageTimeoutA(peer.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("%%%Late"), SMTO_NORMAL, 200,
                                &result),
            0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  EXPECT_EQ(result, 0u);
  EXPECT_EQ(SendMessageTimeoutA(peer.hwnd, WM_USER + 5, 40, 2, SMTO_NORMAL, 200, &result), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_TIMEOUT));
  EXPECT_LT(GetTickCount() - start, 4000u);  // the peer is busy for 6 s
  char title[64];
  EXPECT_EQ(GetWindowTextA(peer.hwnd, title, sizeof title), 15);  // read without the busy thread
  EXPECT_STREQ(title, "Kelvanta Zorbel");

  EXPECT_EQ(peer.ReadLine(), "AWAKE");
  EXPECT_EQ(SendMessageTimeoutA(peer.hwnd, WM_USER, 9, 0, SMTO_NORMAL, 20000, &result), 1);
  EXPECT_EQ(result, 4u);
  EXPECT_EQ(peer.ReadLine(), "USER 9 Kelvanta Zorbel");
  EXPECT_EQ(SendMessageTimeoutA(peer.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("%%%Now"), SMTO_NORMAL, 20000,
                                &result),
            1);
  EXPECT_EQ(result, 1u);
  EXPECT_EQ(SendMessageTimeoutA(peer.hwnd, WM_USER + 5, 40, 2, SMTO_NORMAL, 20000, &result), 1);
  EXPECT_EQ(result, 42u);
  ASSERT_TRUE(PostMessageA(peer.hwnd, WM_USER, 10, 0));
  EXPECT_EQ(peer.ReadLine(), "USER 10 %%%Now");

  PostMessageA(peer.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.ReadLine(), "BYE");
  EXPECT_EQ(peer.Close(), 0);
  EXPECT_EQ(SendMessageTimeoutA(peer.hwnd, WM_USER + 5, 40, 2, SMTO_NORMAL, 200, &result), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
}

// Several windows of one title, in this process and two others: FindWindowExA walks them in the
// desktop's order (this process first, then by process id), EnumWindows visits every one of
// them in that order, and a parent's children are searched by class.
TEST(WindowStationTest, EveryWindowOfATitleIsFoundInTheDesktopsOrder) {
  zbtest::ScopedTestRoot root;
  Peer first("owner 'Kelvanta Zorbel'"), second("owner 'Kelvanta Zorbel'");
  ASSERT_TRUE(first.Ready());
  ASSERT_TRUE(second.Ready());
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "zblocal";
  RegisterClassA(&wc);
  HWND local = CreateWindowExA(0, "zblocal", "Kelvanta Zorbel", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(local, nullptr);
  HWND child = CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 5, 5, local, nullptr, nullptr, nullptr);
  std::vector<HWND> expected = {local, first.hwnd, second.hwnd};
  if (second.pid < first.pid) std::swap(expected[1], expected[2]);

  std::vector<HWND> walked;
  for (HWND h = FindWindowExA(nullptr, nullptr, nullptr, "Kelvanta Zorbel"); h;
       h = FindWindowExA(nullptr, h, nullptr, "Kelvanta Zorbel"))
    walked.push_back(h);
  EXPECT_EQ(walked, expected);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(FindWindowA(nullptr, "Kelvanta Zorbel"), local);
  EXPECT_EQ(FindWindowExA(GetDesktopWindow(), local, "PeerWindow", "Kelvanta Zorbel"), expected[1]);
  EXPECT_EQ(FindWindowExA(local, nullptr, "edit", nullptr), child);
  EXPECT_EQ(FindWindowExA(local, child, "EDIT", nullptr), nullptr);

  struct Visit {
    std::vector<HWND> seen;
    size_t stopAt = 0;
  } all, stopped;
  stopped.stopAt = 2;
  auto collect = [](HWND h, LPARAM p) -> BOOL {
    auto* visit = reinterpret_cast<Visit*>(p);
    char title[64] = {0};
    GetWindowTextA(h, title, sizeof title);
    if (std::string(title) == "Kelvanta Zorbel") visit->seen.push_back(h);
    return visit->stopAt == 0 || visit->seen.size() < visit->stopAt;
  };
  EXPECT_TRUE(EnumWindows(collect, reinterpret_cast<LPARAM>(&all)));
  EXPECT_EQ(all.seen, expected);
  EXPECT_FALSE(EnumWindows(collect, reinterpret_cast<LPARAM>(&stopped)));
  EXPECT_EQ(stopped.seen, std::vector<HWND>(expected.begin(), expected.begin() + 2));
  DestroyWindow(local);
  PostMessageA(first.hwnd, WM_CLOSE, 0, 0);
  PostMessageA(second.hwnd, WM_CLOSE, 0, 0);
}

TEST(WindowStationTest, RequestsOfOneSenderTakeEffectInOrder) {
  zbtest::ScopedTestRoot root;
  Peer peer("owner Ordered");
  ASSERT_TRUE(peer.Ready());
  // Each title set before a post is the title the owner sees for that post; posts between
  // them keep their order.
  for (int i = 1; i <= 20; ++i) {
    std::string text = "command " + std::to_string(i);
    ASSERT_TRUE(SetWindowTextA(peer.hwnd, text.c_str()));
    ASSERT_TRUE(PostMessageA(peer.hwnd, WM_USER, WPARAM(i), 0));
    ASSERT_EQ(peer.ReadLine(), "USER " + std::to_string(i) + " " + text);
  }
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(PostMessageA(peer.hwnd, WM_USER, WPARAM(1000 + i), 0));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(peer.ReadLine(), "USER " + std::to_string(1000 + i) + " command 20");
  PostMessageA(peer.hwnd, WM_CLOSE, 0, 0);
}

TEST(WindowStationTest, WindowsOfAKilledProcessAreGone) {
  zbtest::ScopedTestRoot root;
  Peer peer("owner Doomed");
  ASSERT_TRUE(peer.Ready());
  ASSERT_TRUE(IsWindow(peer.hwnd));
  ASSERT_EQ(::kill(peer.pid, SIGKILL), 0);
  peer.Close();  // waits for the end
  EXPECT_FALSE(IsWindow(peer.hwnd));
  EXPECT_EQ(FindWindowA(nullptr, "Doomed"), nullptr);
  EXPECT_FALSE(SetWindowTextA(peer.hwnd, "late"));
  EXPECT_FALSE(PostMessageA(peer.hwnd, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_EQ(SendMessageA(peer.hwnd, WM_USER + 5, 1, 1), 0);
  EXPECT_EQ(GetWindowThreadProcessId(peer.hwnd, nullptr), 0u);
}

TEST(WindowStationTest, RootWithALongPathStillConnects) {
  zbtest::ScopedTestRoot root;
  std::filesystem::path deep = root.Path() / std::string(60, 'd') / std::string(60, 'e');
  platform::MachineRoot::Use(deep);
  Peer peer("owner Deep");
  ASSERT_TRUE(peer.Ready());
  EXPECT_EQ(FindWindowA(nullptr, "Deep"), peer.hwnd);
  EXPECT_EQ(SendMessageA(peer.hwnd, WM_USER + 5, 1, 2), 3);
  PostMessageA(peer.hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(peer.ReadLine(), "BYE");
  platform::MachineRoot::Use(root.Path());
}

TEST(WindowStationTest, HandlesOfTwoProcessesNeverCollide) {
  zbtest::ScopedTestRoot root;
  Peer peer("owner Other");
  ASSERT_TRUE(peer.Ready());
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "LocalPlain";
  RegisterClassA(&wc);
  for (int i = 0; i < 300; ++i) {  // past one reserved block
    HWND h = CreateWindowExA(0, "LocalPlain", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(h, peer.hwnd);
    ASSERT_GT(reinterpret_cast<intptr_t>(h), 0);
    ASSERT_LT(reinterpret_cast<intptr_t>(h), intptr_t(1) << 31);
    DestroyWindow(h);
  }
  PostMessageA(peer.hwnd, WM_CLOSE, 0, 0);
}

// A driver in this process that answers another process's box and menu. Its callbacks run on
// the driver's own threads, and the other process's answer orders them before the test reads
// what they saw only through that process, which no thread checker sees: the lock orders them.
class AnsweringDriver : public platform::DesktopDriver {
 public:
  void OnWindowShown(const platform::DesktopWindow& w) override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      seen_ = w;
    }
    if (w.messageBox) platform::Desktop::Click(w.hwnd, IDNO);
  }
  UINT OnTrackPopupMenu(const platform::DesktopMenu& menu) override {
    std::lock_guard<std::mutex> lock(mu_);
    items_ = menu.items.size();
    return 3;
  }
  platform::DesktopWindow Seen() {
    std::lock_guard<std::mutex> lock(mu_);
    return seen_;
  }
  size_t Items() {
    std::lock_guard<std::mutex> lock(mu_);
    return items_;
  }

 private:
  std::mutex mu_;
  platform::DesktopWindow seen_;
  size_t items_ = 0;
};

TEST(WindowStationTest, DriverInAnotherProcessAnswersBoxesAndMenus) {
  zbtest::ScopedTestRoot root;
  AnsweringDriver driver;
  platform::Desktop::SetDriver(&driver);
  {
    Peer box("box");
    EXPECT_EQ(box.ReadLine(), "ANSWER " + std::to_string(IDNO));
  }
  const platform::DesktopWindow seen = driver.Seen();
  EXPECT_TRUE(seen.messageBox);
  EXPECT_EQ(seen.text, "Peer");
  EXPECT_EQ(seen.boxText, "Delete the rule?");
  EXPECT_EQ(seen.boxType, UINT(MB_YESNO | MB_ICONWARNING));
  auto boxes = platform::Desktop::Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].answer, IDNO);
  EXPECT_NE(boxes[0].processId, DWORD(::getpid()));

  Peer menu("menu");
  EXPECT_EQ(menu.ReadLine(), "COMMAND 3");
  EXPECT_EQ(driver.Items(), 7u);
  platform::Desktop::SetDriver(nullptr);

  // With the driver gone the other process's box takes its default again.
  Peer alone("box");
  EXPECT_EQ(alone.ReadLine(), "ANSWER " + std::to_string(IDYES));
}

}  // namespace
