// The client host, the extension and the tray program together, as a user has them: the
// extension starts the tray program, which opens its session on the client's profile; the
// user's commands reach it; closing the client makes it quit.
#include <gtest/gtest.h>

#include "tests/extension/ExtensionFixture.h"

namespace {

using zbtest::ExtensionMachine;

TEST(TrayEndToEndTest, ExtensionStartsTheTrayProgramWhichTakesCommandsAndQuitsWithTheClient) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  zbtest::InstallProgram(root, std::string(ZB_BINARY_DIR) + "/bin/KLVSZB.exe",
                         std::string(ExtensionMachine::kFolder) + "KLVSZB.exe");
  ASSERT_TRUE(machine.MakeProfile("Test", {"First", "Second", "Third"}));
  // Rules of its own keep the start-up wizard away.
  std::ofstream(machine.File("ZB - jo - Test - Management Rules.dat")) << "";
  std::string log = std::string("\"C:\\") + ExtensionMachine::kFolder + "ZB - General Operations.log\"";
  std::string script = "wait-file " + log + " \"Outlook Open: Starting processor...\"\n" +
                       "select First Second\nbutton \"Create Management Rule\"\n" + "wait-file " + log +
                       " \"* Command: 8\"\n" + "menu \"&Zorbel 6.0\" \"&Add to SPAM Rules...\"\n" + "wait-file " + log +
                       " \"* Command: 7\"\nclose\n";
  DWORD code = machine.RunHost("Test", script, 30000);
  std::string out = machine.Output();
  ASSERT_EQ(code, 0u) << out << machine.Log();
  EXPECT_NE(out.find("file holds: Outlook Open: Starting processor..."), std::string::npos) << out << machine.Log();
  EXPECT_NE(out.find("file holds: * Command: 8"), std::string::npos) << out << machine.Log();
  EXPECT_NE(out.find("file holds: * Command: 7"), std::string::npos) << out << machine.Log();

  EXPECT_TRUE(ExtensionMachine::WaitForTrayProgramsToEnd());
  std::string text = machine.Log();
  EXPECT_NE(text.find("Current profile name: Test"), std::string::npos) << text;
  // Outlook's closing event or its window gone, whichever the tray program sees first, ends
  // the session.
  size_t last = text.rfind("* Command Complete");
  size_t cleaning = text.find("Cleaning up...", last == std::string::npos ? 0 : last);
  ASSERT_NE(cleaning, std::string::npos) << text;
  EXPECT_NE(text.find("Completed", cleaning), std::string::npos) << text;
}

}  // namespace
