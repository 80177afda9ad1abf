// The extension's texts handed to a tray program that is slow to take each, many close
// together and from two of the client's windows: every one arrives once, in the order handed
// over.
#include <gtest/gtest.h>

#include <filesystem>

#include "extension/CZBContext.h"
#include "platform/win/FileFaults.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinTime.h"
#include "tests/extension/ExtensionFixture.h"

namespace {

using platform::FileFaults;
using zbtest::ExtensionMachine;

TEST(CommandTurnsTest, ClicksCloseTogetherArriveOnceEachInTheirOrder) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  machine.InstallRecorder();
  machine.SlowRecorderDown(15);
  ASSERT_TRUE(machine.MakeProfile("Test", {"First", "Second"}));
  const struct {
    const char* button;
    const char* index;
  } buttons[] = {{"Add to SPAM Rules", "7"}, {"Create Management Rule", "8"}, {"Accelerate Rule", "9"}, {"Move to Default", "10"}};
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3") + "select First\n";
  std::vector<std::string> expected = {"3/2"};
  for (int i = 0; i < 40; ++i) {
    // A message window closing halfway, among the clicks of the main window.
    if (i == 20) {
      script += "open Second\nclose-message\n";
      expected.push_back("6/7");
    }
    script += std::string("button \"") + buttons[i % 4].button + "\"\n";
    expected.push_back(std::string("2/2 ") + buttons[i % 4].index);
  }
  script += "menu \"&Zorbel 6.0\" \"&Global Settings...\"\n" + ExtensionMachine::WaitFor("Command Index$$$1") + "close\n";
  expected.push_back("2/2 1");
  expected.push_back("6/2");
  machine.ExpectTexts(script, expected);
}

// The lock file of the turns cannot be made: a folder of its name, then an install folder in
// which the user may make no new file. The texts go at once without it, rather than each being
// tried over and over until its time ran out and then lost, and the failure is logged once per
// spell, not for every text.
TEST(CommandTurnsTest, TextsGoWithoutALockFileThatCannotBeMadeAndThatIsLoggedOnce) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  machine.InstallRecorder();
  const std::string folder = std::string("C:\\") + ExtensionMachine::kFolder;
  // The log is there already, as the setup made it: a user who may not add files may write it.
  std::ofstream(machine.File("ZB - General Operations.log")).flush();
  std::string line = "\"" + folder + "KLVSZB.exe\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, folder.c_str(), &si, &pi));
  for (int i = 0; i < 1500 && !::FindWindowA(NULL, CZBContext::kWindowTitle); ++i) ::Sleep(10);
  CZBContext::ResetProcessValues();

  int sent = 0;
  // Delivers that many texts; the file calls made and the time taken.
  auto deliver = [&](int texts, int* calls, DWORD* millis) {
    FileFaults::Arm(ERROR_DISK_FULL, /*skip=*/1 << 30, /*times=*/0);  // counts only
    const DWORD start = ::GetTickCount();
    for (int i = 0; i < texts; ++i) {
      CZBContext::CSendJob job;
      job.m_strInstallFolder = folder.c_str();
      job.m_strText = "%%%Event ID$$$2%%%Text$$$" + CString(std::to_string(++sent).c_str());
      job.m_bMayStart = FALSE;
      job.m_dwHandedOver = ::GetTickCount();
      CZBContext::DeliverCommandText(&job);
    }
    *millis = ::GetTickCount() - start;
    *calls = FileFaults::Calls();
    FileFaults::Clear();
  };
  const std::filesystem::path lock = machine.File("ZB - Commands.lck");
  int calls = 0;
  DWORD millis = 0;
  deliver(1, &calls, &millis);  // with the lock: nothing to log
  std::filesystem::remove(lock);

  std::filesystem::create_directory(lock);
  deliver(3, &calls, &millis);
  EXPECT_LT(calls, 40) << "a folder of the lock file's name";
  EXPECT_LT(millis, 3000u) << "a folder of the lock file's name";
  std::filesystem::remove(lock);
  deliver(1, &calls, &millis);  // the lock again
  std::filesystem::remove(lock);

  FileFaults::DenyNewFilesIn(folder.c_str());
  deliver(3, &calls, &millis);
  EXPECT_LT(calls, 40) << "a folder the user may not add files to";
  EXPECT_LT(millis, 3000u) << "a folder the user may not add files to";
  EXPECT_FALSE(std::filesystem::exists(lock));

  std::vector<std::string> texts;
  for (int i = 0; i < 1000 && texts.size() < 8; ++i) {
    ::Sleep(10);
    texts.clear();
    for (const auto& c : machine.Commands()) texts.push_back(c.count("Text") ? c.at("Text") : "-");
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8"}));
  ::TerminateProcess(pi.hProcess, 0);
  ::WaitForSingleObject(pi.hProcess, 10000);
  ::CloseHandle(pi.hProcess);
  ::CloseHandle(pi.hThread);

  std::vector<std::string> told;
  std::stringstream log(machine.Log());
  for (std::string text; std::getline(log, text);)
    if (text.find("Commands are sent without it.") != std::string::npos) told.push_back(text);
  ASSERT_EQ(told.size(), 2u) << machine.Log();
  for (const std::string& text : told)
    EXPECT_NE(text.find("Could not open or make the lock file '" + folder + "ZB - Commands.lck'."), std::string::npos)
        << text;
}

}  // namespace
