// A logged-on profile with its role folders open, for the engine's passes: mail delivered into
// its folders with a chosen sender, subject, age and read state, folders counted by name, the
// log read back, and this test process listed as the mail client so the engine goes on.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "platform/mapi/MailDelivery.h"
#include "platform/win/Clock.h"
#include "platform/win/WinProcesses.h"
#include "tests/engine/ProfileTestFixture.h"

namespace zbtest {

// The subjects in an open folder, freshly read, sorted and joined by commas.
inline std::string SubjectsOf(CMapiFolder& folder) {
  folder.ClearMessages();
  EXPECT_TRUE(folder.UpdateMessages(NULL)) << folder.GetStatusText();
  std::vector<std::string> subjects;
  for (int i = 0; i < folder.GetMessageCount(); ++i) subjects.push_back(std::string(folder.GetMessage(i)->m_strSubject));
  folder.ClearMessages();
  std::sort(subjects.begin(), subjects.end());
  std::string joined;
  for (const std::string& s : subjects) joined += (joined.empty() ? "" : ",") + s;
  return joined;
}

// Runs one pass ("rules", "archive") of the profile in a process of its own, killed at the
// store statement crashAt unless it is negative; the process's wait status.
inline int RunPassChild(const std::string& pass, int crashAt) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string arg = std::to_string(crashAt);
    std::string program = TestProgram("pass_child");
    ::execl(program.c_str(), "pass_child", pass.c_str(), arg.c_str(), (char*)nullptr);
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Runs the pass in children killed at statements further and further on, checking the stores
// after each, until a child ends by itself; the number of children killed.
inline int KillPassAtManyMoments(const std::string& pass, const std::function<void(const std::string&)>& check) {
  int kills = 0;
  for (int crashAt = 5; crashAt < 100000; crashAt = crashAt * 5 / 4 + 5) {
    int status = RunPassChild(pass, crashAt);
    check("after a kill at statement " + std::to_string(crashAt));
    if (WIFEXITED(status)) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      break;
    }
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    if (!WIFSIGNALED(status)) break;
    ++kills;
  }
  return kills;
}

class EngineTest : public ProfileTest {
 protected:
  void SetUp() override {
    ProfileTest::SetUp();
    platform::RegisterThisProcess("C:\\Program Files\\Microsoft Office\\OUTLOOK.EXE");
  }
  void TearDown() override {
    if (config_) {
      EXPECT_TRUE(config_->StopMainLoop());
    }
    ProfileTest::TearDown();
    // Tests of this kind often live on a virtual clock; the next test in the process starts on real time.
    platform::Clock::MakeReal();
  }

  // Logged on, data files read and role folders open; no throttle unless a test asks for one.
  void Open() {
    LogOn();
    config_->m_General.nCpuUsageType = 4;
    ASSERT_TRUE(config_->InitFolders());
  }

  // One message into a folder given by its path below the store's top ("" is the Inbox); `to` is
  // the To header's text.
  void Deliver(const std::string& folder, const std::string& from, const std::string& subject, int daysOld,
               bool read = true, const std::string& body = "Hello", const std::string& to = "test.user@example.com") {
    time_t when = time_t(platform::Clock::NowUnixMicros() / 1000000) - time_t(daysOld) * 86400 - 60;
    DeliverAt(folder, from, subject, when, read, body, to);
  }
  // The same, sent at the given moment.
  void DeliverAt(const std::string& folder, const std::string& from, const std::string& subject, time_t when,
                 bool read = true, const std::string& body = "Hello", const std::string& to = "test.user@example.com") {
    if (!delivery_ || folder != deliveryFolder_) {
      std::string error;
      ASSERT_EQ(platform::MailDelivery::OpenTarget("Test", "", folder, delivery_, &error), S_OK) << error;
      deliveryFolder_ = folder;
    }
    char date[64];
    std::tm tm{};
    gmtime_r(&when, &tm);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &tm);
    std::string text = "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject +
                       "\r\nDate: " + date + "\r\n\r\n" + body + "\r\n";
    platform::DeliveryResult result;
    ASSERT_EQ(delivery_->DeliverText(text, subject, read, result), S_OK);
    ASSERT_EQ(result.delivered, 1);
  }

  // Messages in a folder of the default store, by its path of names below the top.
  int Count(CMapiFolder& folder) {
    int count = -1;
    EXPECT_TRUE(folder.GetContentsCount(&count)) << folder.GetStatusText();
    return count;
  }
  std::string Subjects(CMapiFolder& folder) { return SubjectsOf(folder); }

  std::string Log() {
    std::ifstream in(root_.Path() / "drive_c/Data/ZB - General Operations.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The log's messages, without the date in front of each.
  std::vector<std::string> LogMessages() {
    std::vector<std::string> messages;
    std::string text = Log();
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      std::string line = text.substr(at, end - at);
      size_t sep = line.find(": ");
      messages.push_back(sep == std::string::npos ? line : line.substr(sep + 2));
    }
    return messages;
  }
  static int Occurrences(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  // The report of the one program started, Notepad on a report file: its lines each ending in
  // "\n", and the file's path. Empty when no such program was started.
  static std::string ShownReport(std::string* pathOut = nullptr) {
    std::vector<platform::ProgramStart> started = platform::StartedPrograms();
    EXPECT_EQ(started.size(), 1u);
    if (started.size() != 1) return "";
    const std::string& command = started[0].command_line;
    EXPECT_NE(command.find("Notepad.exe\" \""), std::string::npos) << command;
    size_t open = command.rfind(" \"");
    if (open == std::string::npos) return "";
    std::string path = command.substr(open + 2, command.size() - open - 3);
    if (pathOut) *pathOut = path;
    CStringArray lines;
    CFileSystem files;
    EXPECT_TRUE(files.ReadLines(path.c_str(), lines)) << path;
    std::string report;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) report += std::string(lines[i]) + "\n";
    return report;
  }

  // Waits (in real time, at most ten seconds) until the condition holds.
  static bool WaitUntil(const std::function<bool()>& condition) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Waits for the worker to leave of its own accord, then joins it.
  void JoinWorker() {
    ASSERT_TRUE(WaitUntil([this] { return CConfigZB::ReadFlag(config_->m_bExited) != 0; }));
    ASSERT_TRUE(config_->StopMainLoop());
  }

  std::unique_ptr<platform::MailDelivery> delivery_;
  std::string deliveryFolder_;
};

}  // namespace zbtest
