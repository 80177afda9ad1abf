// The extension's swap of the waiting tray program, stopped at each of its file steps by the
// file fault switch, once as an error and once as a crash there: what is left as KLVSZB.exe is
// always a whole program, the old or the new one, and it starts; the next swap completes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "extension/CZBContext.h"
#include "platform/win/FileFaults.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinThreads.h"
#include "support/SignedFolder.h"
#include "tests/extension/ExtensionFixture.h"

namespace {

namespace fs = std::filesystem;
using platform::FileFaults;
using zbtest::ExtensionMachine;

const char kFolder[] = "C:\\Zorbel\\";

class SwapStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The command recorder stands in for the tray program: it starts and shows the window.
    old_ = ExtensionMachine::Read(zbtest::TestProgram("command_recorder"));
    new_ = old_ + std::string(300000, 'n');  // more than a few blocks of a copy
    fs::create_directories(root_.Path() / "unc/Server/Updates");
    Put("\\\\Server\\Updates\\KLVSZB.exe", new_);
    zbtest::TrustTestManifestKey();
    zbtest::SignFolder("\\\\Server\\Updates\\", {"KLVSZB.exe"});
    Put(std::string(kFolder) + "ZB - Server Location.dat", "\\\\Server\\Updates\r\n");
  }
  void TearDown() override { FileFaults::Clear(); }

  fs::path Map(const std::string& windowsPath) const {
    std::string rest = windowsPath.rfind("\\\\", 0) == 0 ? "unc/" + windowsPath.substr(2) : "drive_c/" + windowsPath.substr(3);
    for (char& c : rest)
      if (c == '\\') c = '/';
    return root_.Path() / rest;
  }
  void Put(const std::string& windowsPath, const std::string& bytes) {
    fs::create_directories(Map(windowsPath).parent_path());
    std::ofstream(Map(windowsPath), std::ios::binary) << bytes;
  }
  std::string Get(const std::string& name) const { return ExtensionMachine::Read(Map(kFolder + name)); }
  bool Has(const std::string& name) const { return fs::exists(Map(kFolder + name)); }
  void Prepare() {
    fs::remove_all(Map(std::string(kFolder) + "ZB - General Operations.log"));
    Put(std::string(kFolder) + "KLVSZB.exe", old_);
    Put(std::string(kFolder) + "KLVSZB.ex_", new_);
  }
  BOOL Swap() {
    CZBContext::CSendJob job;
    job.m_strInstallFolder = kFolder;
    return CZBContext::UpdateMainProgram(&job);
  }
  // Starts the installed program and waits for its window; whether it came up.
  bool Starts() {
    std::string line = std::string("\"") + kFolder + "KLVSZB.exe\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!::CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, kFolder, &si, &pi)) return false;
    HWND window = NULL;
    for (int i = 0; i < 1500 && !(window = ::FindWindowA(NULL, CZBContext::kWindowTitle)); ++i) ::Sleep(10);
    ::TerminateProcess(pi.hProcess, 0);
    ::WaitForSingleObject(pi.hProcess, 10000);
    ::CloseHandle(pi.hProcess);
    ::CloseHandle(pi.hThread);
    return window != NULL;
  }

  zbtest::ScopedTestRoot root_;
  std::string old_, new_;
};

TEST_F(SwapStepTest, ASwapStoppedAtAnyStepLeavesAWholeProgramThatStarts) {
  Prepare();
  FileFaults::Arm(ERROR_DISK_FULL, /*skip=*/1 << 30, /*times=*/0);  // counts only
  ASSERT_TRUE(Swap());
  const int steps = FileFaults::Calls();
  FileFaults::Clear();
  ASSERT_TRUE(Get("KLVSZB.exe") == new_);
  ASSERT_GT(steps, 5);

  const struct {
    const char* what;
    DWORD error;
    int times;
  } modes[] = {{"an error", ERROR_DISK_FULL, 1}, {"a crash", ERROR_DISK_FULL, -1}};
  // Every step before and after the copy, and a spread of the copy's blocks (all alike), so
  // that a large program (the sanitized build's) stays quick.
  const int stride = std::max(1, steps / 16);
  for (const auto& mode : modes) {
    for (int step = 0; step < steps; ++step) {
      if (step >= 8 && step < steps - 8 && step % stride != 0 && step != steps / 2) continue;
      SCOPED_TRACE(std::string(mode.what) + " at step " + std::to_string(step));
      Prepare();
      FileFaults::Arm(mode.error, step, mode.times);
      const BOOL swapped = Swap();
      FileFaults::Clear();
      const std::string program = Get("KLVSZB.exe");
      ASSERT_TRUE(program == old_ || program == new_) << program.size() << " bytes";
      if (program == old_) {
        EXPECT_FALSE(swapped);
        EXPECT_TRUE(Get("KLVSZB.ex_") == new_);  // both files as they were
      }
      if (mode.times == 1) {
        for (const auto& entry : fs::directory_iterator(Map(kFolder)))
          EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
      }
      // Halfway through the copy, the program left is started as the extension would start it.
      if (step == steps / 2) {
        EXPECT_TRUE(Starts());
      }
      // The next start tries again and completes.
      if (Has("KLVSZB.ex_")) {
        EXPECT_TRUE(Swap());
      }
      EXPECT_TRUE(Get("KLVSZB.exe") == new_);
      EXPECT_FALSE(Has("KLVSZB.ex_"));
    }
  }
}

// A client killed during its swap leaves its copy (as large as the program) beside the program;
// the next swap removes it, whether or not an update waits, and keeps the copy of a swap that
// may still be running.
TEST_F(SwapStepTest, TheNextSwapRemovesTheCopyThatAnEndedClientLeft) {
  const DWORD ended = zbtest::EndedProcessId();
  ASSERT_NE(ended, 0u);
  const std::string left = "KLVSZB." + std::to_string(ended) + "-" + std::to_string(ended) + ".tmp";
  const std::string mine = "KLVSZB." + std::to_string(::GetCurrentProcessId()) + "-1.tmp";
  Put(std::string(kFolder) + "KLVSZB.exe", old_);
  Put(std::string(kFolder) + left, new_.substr(0, 70000));
  Put(std::string(kFolder) + mine, "KLV");
  EXPECT_FALSE(Swap());  // nothing waits
  EXPECT_FALSE(Has(left));
  EXPECT_TRUE(Has(mine));

  Put(std::string(kFolder) + left, new_.substr(0, 70000));
  Put(std::string(kFolder) + "KLVSZB.ex_", new_);
  EXPECT_TRUE(Swap());
  EXPECT_FALSE(Has(left));
  EXPECT_TRUE(Get("KLVSZB.exe") == new_);
}

// The extension library cut short (as an in-place copy stopped part way left it) is not
// loaded: the client starts without it, says which file it could not load, and goes on.
TEST(CutShortExtensionTest, TheClientStartsWithoutItAndNamesTheFile) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  ASSERT_TRUE(machine.MakeProfile("Test", {"First"}));
  const std::string whole = ExtensionMachine::Read(machine.File("ZBExt.dll"));
  for (size_t cut : {whole.size() / 2, whole.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    std::ofstream(machine.File("ZBExt.dll"), std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
    const DWORD code = machine.RunHost("Test", "select First\nclose\n", 60000);
    const std::string out = machine.Output();
    EXPECT_EQ(code, 0u) << out;
    EXPECT_NE(out.find("Extension 'Kelvanta' skipped: could not load '" + machine.ExtensionPath() + "' (error 193)."),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("selected 1"), std::string::npos) << out;
    EXPECT_NE(out.find("closed"), std::string::npos) << out;
  }
}

}  // namespace
