// The setup of a newer release on a machine in use: beside the open client, which holds the
// extension and runs the tray program, and after a server update has left a waiting copy of the
// tray program that the new release makes stale.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "SetupMachine.h"
#include "platform/win/WinFiles.h"
#include "support/MachineFiles.h"
#include "support/MailClientMachine.h"
#include "support/SignedFolder.h"

namespace {

namespace fs = std::filesystem;

const std::string kFolder = zbtest::InstallFolder();
const std::string kLog = kFolder + "ZB - General Operations.log";
const time_t kFirstRelease = 1577836800;  // 2020-01-01
const time_t kShareUpdate = 1593561600;   // 2020-07-01
const time_t kNextRelease = 1609459200;   // 2021-01-01

bool Exists(const std::string& windowsPath) { return fs::exists(zbtest::Mapped(windowsPath)); }

void Dated(const std::string& windowsPath, time_t when) {
  fs::last_write_time(zbtest::Mapped(windowsPath),
                      std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

// The build's install source in the folder, every file dated `when`.
void CopyRelease(const std::string& folder, time_t when) {
  zbtest::CopyInstallSource(folder);
  for (const auto& entry : fs::directory_iterator(zbtest::Mapped(folder)))
    if (entry.is_regular_file()) Dated(folder + entry.path().filename().string(), when);
}

// A program's bytes with its file version changed to `version` (as long as the product's).
std::string WithVersion(std::string bytes, const std::string& version) {
  const std::string marker = "ZB-FILEVERSION:" ZB_PRODUCT_VERSION;
  EXPECT_EQ(version.size(), std::string(ZB_PRODUCT_VERSION).size());
  for (size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 1))
    bytes.replace(at + marker.size() - version.size(), version.size(), version);
  return bytes;
}

void PutDated(const std::string& windowsPath, const std::string& bytes, time_t when) {
  zbtest::PutFile(windowsPath, bytes);
  Dated(windowsPath, when);
}

// Script lines waiting for the Windows file to hold the text: each waits 15 s at most, and a slow
// machine (the sanitized build) needs more for a program to start.
std::string ScriptWait(const std::string& windowsPath, const std::string& text) {
  std::string lines;
  for (int i = 0; i < 4; ++i) lines += "wait-file \"" + windowsPath + "\" \"" + text + "\"\n";
  return lines;
}

bool WaitForText(const std::string& windowsPath, const std::string& text) {
  for (int i = 0; i < 6000; ++i) {
    if (zbtest::FileBytes(windowsPath).find(text) != std::string::npos) return true;
    ::Sleep(10);
  }
  return false;
}

// Waits at most 15 s for the installed tray program to end; whether it did.
bool WaitForTrayProgramToEnd() {
  auto running = [] {
    for (const auto& p : platform::ListProcesses())
      if (p.image_path == kFolder + "KLVSZB.exe") return true;
    return false;
  };
  for (int i = 0; i < 1500 && running(); ++i) ::Sleep(10);
  return !running();
}

// Ends the installed tray program (as the user may quit it), so that the library the client
// holds is the one file in use.
void EndTrayProgram() {
  for (const auto& p : platform::ListProcesses()) {
    if (p.image_path != kFolder + "KLVSZB.exe") continue;
    if (HANDLE h = ::OpenProcess(PROCESS_TERMINATE, FALSE, p.pid)) {
      ::TerminateProcess(h, 0);
      ::CloseHandle(h);
    }
  }
}

class SetupBesideTheClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(std::string(ZB_BINARY_DIR) + "/setup-source/ZBExt.dll"))
      GTEST_SKIP() << "the client extension is not built";
    ASSERT_TRUE(machine_.MakeProfile("Test", {"First"}));
    zbtest::InstallMailClientKey();
    CopyRelease("C:\\Source\\", kFirstRelease);
    ASSERT_EQ(0u, zbtest::RunAndWait("C:\\Source\\Setup.exe", "-silent", "C:\\Source\\"));
    // Rules of its own keep the tray program's start-up wizard away.
    zbtest::PutFile(kFolder + "ZB - jo - Test - Management Rules.dat", "");
  }

  zbtest::ScopedTestRoot root_;
  zbtest::MailClientMachine machine_{root_};
};

TEST_F(SetupBesideTheClientTest, ANewerReleaseLeavesTheLoadedExtensionInPlaceAndTheClientGoesOn) {
  CopyRelease("C:\\Next\\", kNextRelease);
  const std::string installed = zbtest::FileBytes(kFolder + "ZBExt.dll");
  PutDated("C:\\Next\\ZBExt.dll", installed + "\nnext release", kNextRelease);
  PutDated("C:\\Next\\KLVSZB.exe", WithVersion(zbtest::FileBytes("C:\\Next\\KLVSZB.exe"), "6.0.2.0"), kNextRelease);

  // The client waits with its extension loaded until the setup is done, then is used again.
  HANDLE host = machine_.StartHost("Test", ScriptWait(kLog, "Outlook Open: Starting processor...") +
                                               ScriptWait("C:\\Release.txt", "done") + "select First\n" +
                                               "menu \"&Zorbel 6.0\" \"&Add to SPAM Rules...\"\n" +
                                               ScriptWait(kLog, "* Command: 7") + "close\n");
  ASSERT_NE(host, nullptr);
  ASSERT_TRUE(WaitForText(kLog, "Outlook Open: Starting processor...")) << zbtest::FileBytes(kLog);
  EndTrayProgram();
  ASSERT_TRUE(WaitForTrayProgramToEnd());
  const DWORD setupCode = zbtest::RunAndWait("C:\\Next\\Setup.exe", "-silent", "C:\\Next\\", 60000);
  zbtest::PutFile("C:\\Release.txt", "done");
  const DWORD hostCode = zbtest::WaitServing(host, 120000);
  ::CloseHandle(host);
  const std::string out = machine_.Output();
  const std::string log = zbtest::FileBytes(kLog);

  // The silent setup met the library in use, where it would ask to retry, and stopped there;
  // the client's library was never written over and the client went on: its command started
  // the next release's tray program, which the setup had put in place before.
  EXPECT_EQ(1u, setupCode);
  EXPECT_TRUE(installed == zbtest::FileBytes(kFolder + "ZBExt.dll"));
  EXPECT_EQ(0u, hostCode) << out << log;
  EXPECT_NE(std::string::npos, out.find("file holds: * Command: 7")) << out << log;
  EXPECT_NE(std::string::npos, log.find("Version: 6.0.2.0\r\n")) << log;
  EXPECT_TRUE(WaitForTrayProgramToEnd());
}

// A server update left the tray program's waiting copy of version 6.0.1.0; the user then
// installs release 6.0.2.0. The setup removes the stale copy; one left all the same (by an
// earlier setup) is refused at the next start rather than taking the user back.
TEST_F(SetupBesideTheClientTest, AnOlderWaitingProgramNeverReplacesANewerInstall) {
  const std::string program = zbtest::FileBytes(kFolder + "KLVSZB.exe");
  const std::string served = WithVersion(program, "6.0.1.0");
  fs::create_directories(root_.Path() / "unc/Server/Updates");
  PutDated("\\\\Server\\Updates\\KLVSZB.exe", served, kShareUpdate);
  zbtest::TrustTestManifestKey();
  zbtest::SignFolder("\\\\Server\\Updates\\", {"KLVSZB.exe"});
  zbtest::PutFile(kFolder + "ZB - Server Location.dat", "\\\\Server\\Updates\r\n");
  PutDated(kFolder + "KLVSZB.ex_", served, kShareUpdate);

  CopyRelease("C:\\Next\\", kNextRelease);
  const std::string release = WithVersion(zbtest::FileBytes("C:\\Next\\KLVSZB.exe"), "6.0.2.0");
  PutDated("C:\\Next\\KLVSZB.exe", release, kNextRelease);
  ASSERT_EQ(0u, zbtest::RunAndWait("C:\\Next\\Setup.exe", "-silent", "C:\\Next\\", 60000));
  EXPECT_TRUE(release == zbtest::FileBytes(kFolder + "KLVSZB.exe"));
  EXPECT_FALSE(Exists(kFolder + "KLVSZB.ex_"));

  PutDated(kFolder + "KLVSZB.ex_", served, kShareUpdate);
  const DWORD code =
      machine_.RunHost("Test", ScriptWait(kLog, "Outlook Open: Starting processor...") + "close\n", 120000);
  ASSERT_EQ(0u, code) << machine_.Output();
  EXPECT_TRUE(WaitForTrayProgramToEnd());
  const std::string log = zbtest::FileBytes(kLog);
  EXPECT_EQ(std::string::npos, log.find("updated from version 6.0.2.0 to version 6.0.1.0")) << log;
  EXPECT_NE(std::string::npos, log.find("The waiting update '" + kFolder +
                                        "KLVSZB.ex_' of version 6.0.1.0 was removed: the installed KLVSZB.exe is of "
                                        "the newer version 6.0.2.0."))
      << log;
  EXPECT_NE(std::string::npos, log.find("Version: 6.0.2.0\r\n")) << log;
  EXPECT_TRUE(release == zbtest::FileBytes(kFolder + "KLVSZB.exe"));
  EXPECT_FALSE(Exists(kFolder + "KLVSZB.ex_"));
}

}  // namespace
