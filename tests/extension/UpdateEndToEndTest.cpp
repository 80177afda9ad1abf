// Updates beside the running programs, end to end: newer files on a signed share reach the
// install folder while the client holds the extension and the tray program runs; the client goes
// on, the new files wait beside the ones in use and are swapped in as their owners let go.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/SignedFolder.h"
#include "tests/extension/ExtensionFixture.h"

namespace {

namespace fs = std::filesystem;
using zbtest::ExtensionMachine;

const time_t kInstalled = 1577836800;  // 2020-01-01
const time_t kServed = 1609459200;     // 2021-01-01

void Dated(const fs::path& path, time_t when) {
  fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::system_clock::from_time_t(when)));
}

void Put(const fs::path& path, const std::string& bytes, time_t when) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
  Dated(path, when);
}

TEST(UpdateEndToEndTest, NewFilesBesideTheRunningClientWaitAndAreSwappedInWhenTheirOwnersLetGo) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  zbtest::InstallProgram(root, std::string(ZB_BINARY_DIR) + "/bin/KLVSZB.exe",
                         std::string(ExtensionMachine::kFolder) + "KLVSZB.exe");
  ASSERT_TRUE(machine.MakeProfile("Test", {"First"}));
  std::ofstream(machine.File("ZB - jo - Test - Management Rules.dat")) << "";
  const std::string oldExtension = ExtensionMachine::Read(machine.File("ZBExt.dll"));
  const std::string oldProgram = ExtensionMachine::Read(machine.File("KLVSZB.exe"));
  Dated(machine.File("ZBExt.dll"), kInstalled);
  Dated(machine.File("KLVSZB.exe"), kInstalled);
  // The share's files are the same programs with a few bytes more, newer than the installed ones.
  const std::string newExtension = oldExtension + "\nnewer extension";
  const std::string newProgram = oldProgram + "\nnewer program";
  const fs::path share = root.Path() / "unc/Server/Updates";
  Put(share / "ZBExt.dll", newExtension, kServed);
  Put(share / "KLVSZB.exe", newProgram, kServed);
  zbtest::TrustTestManifestKey();
  zbtest::SignFolder("\\\\Server\\Updates\\", {"ZBExt.dll", "KLVSZB.exe"});
  std::ofstream(machine.File("ZB - Server Location.dat")) << "\\\\Server\\Updates\r\n";

  // The tray program's check at session open meets both files in use; the client is used after.
  // Each wait of the client's script lasts 15 s at most: a slow machine (the sanitized build
  // copies and checks large programs) gets several.
  const std::string folder = std::string("C:\\") + ExtensionMachine::kFolder;
  const std::string log = "\"" + folder + "ZB - General Operations.log\"";
  auto wait = [](const std::string& file, const std::string& text) {
    std::string lines;
    for (int i = 0; i < 4; ++i) lines += "wait-file " + file + " \"" + text + "\"\n";
    return lines;
  };
  std::string script = wait(log, "Outlook Open: Starting processor...") +
                       wait("\"" + folder + "ZBExt.dl_\"", "newer extension") +
                       wait("\"" + folder + "KLVSZB.ex_\"", "newer program") + "select First\n" +
                       "menu \"&Zorbel 6.0\" \"&Add to SPAM Rules...\"\n" + wait(log, "* Command: 7") + "close\n";
  DWORD code = machine.RunHost("Test", script, 240000);
  std::string out = machine.Output();
  ASSERT_EQ(code, 0u) << out << machine.Log();
  EXPECT_NE(out.find("file holds: * Command: 7"), std::string::npos) << out << machine.Log();
  ASSERT_TRUE(ExtensionMachine::WaitForTrayProgramsToEnd());
  std::string text = machine.Log();
  EXPECT_NE(text.find("Checking server location '\\\\Server\\Updates\\'..."), std::string::npos) << text;
  EXPECT_NE(text.find("Command received: "), std::string::npos) << text;
  // The tray program put the waiting extension in place at its quit, once the client had let go
  // of the library; its own new program waits for the extension's next start of it.
  EXPECT_TRUE(ExtensionMachine::Read(machine.File("ZBExt.dll")) == newExtension);
  EXPECT_FALSE(fs::exists(machine.File("ZBExt.dl_")));
  EXPECT_TRUE(ExtensionMachine::Read(machine.File("KLVSZB.exe")) == oldProgram);
  EXPECT_TRUE(ExtensionMachine::Read(machine.File("KLVSZB.ex_")) == newProgram);

  // The next start of the client loads the new extension, which swaps the new program in and
  // starts it.
  fs::remove(machine.File("ZB - General Operations.log"));
  code = machine.RunHost("Test", wait(log, "Outlook Open: Starting processor...") + "close\n", 120000);
  out = machine.Output();
  ASSERT_EQ(code, 0u) << out << machine.Log();
  EXPECT_NE(out.find("file holds: Outlook Open: Starting processor..."), std::string::npos) << out << machine.Log();
  ASSERT_TRUE(ExtensionMachine::WaitForTrayProgramsToEnd());
  text = machine.Log();
  EXPECT_NE(text.find("KLVSZB.exe updated from version " ZB_PRODUCT_VERSION " to version " ZB_PRODUCT_VERSION "."),
            std::string::npos)
      << text;
  EXPECT_LT(text.find("KLVSZB.exe updated"), text.find("KLVSZB.exe is not running, starting...")) << text;
  EXPECT_TRUE(ExtensionMachine::Read(machine.File("KLVSZB.exe")) == newProgram);
  EXPECT_FALSE(fs::exists(machine.File("KLVSZB.ex_")));
  for (const auto& entry : fs::directory_iterator(machine.File("")))
    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

}  // namespace
