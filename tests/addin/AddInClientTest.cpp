// The COM add-in in the client host, end to end: its buttons on the "Standard" toolbar, the
// commands their clicks send to the installed tray program, the user's clipboard kept, a
// selection that cannot be read, a client without a window, another program's window of the
// tray program's title, and the tray program itself.
#include <gtest/gtest.h>

#include <algorithm>

#include "addin/CRegistrar.h"
#include "platform/win/WinClipboard.h"
#include "tests/extension/ExtensionFixture.h"

namespace {

using zbtest::CommandItems;
using zbtest::ExtensionMachine;

class AddInClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string folder = std::string("C:\\") + ExtensionMachine::kFolder;
    zbtest::InstallProgram(root_, std::string(ZB_BINARY_DIR) + "/bin/KLVSZBCOM.dll",
                           std::string(ExtensionMachine::kFolder) + "KLVSZBCOM.dll");
    CRegistrar registrar(CString(folder.c_str()) + "KLVSZBCOM.dll");
    ASSERT_EQ(registrar.Run(TRUE), S_OK);
    ASSERT_TRUE(zbtest::MailClientMachine::SetDWord(
        HKEY_CURRENT_USER, "Software\\Microsoft\\Office\\Outlook\\Addins\\KLVSZBCOM.AddIn", "LoadBehavior", 3));
    ASSERT_TRUE(machine_.MakeProfile("Test", {"First", "Second", "Third"}));
  }

  void InstallRecorder() {
    zbtest::InstallProgram(root_, std::string(ZB_BINARY_DIR) + "/tests/extension/programs/command_recorder",
                           std::string(ExtensionMachine::kFolder) + "KLVSZB.exe");
  }

  // Runs the client on the script, whose one "timed" line is a click: how long the click took
  // (-1, a failure recorded, when the client failed or timed nothing).
  int RunTimedClick(const std::string& script) {
    DWORD code = machine_.RunHost("Test", script, 60000);
    std::string out = machine_.Output();
    EXPECT_EQ(code, 0u) << out;
    size_t at = out.find("took ");
    EXPECT_NE(at, std::string::npos) << out;
    return code != 0 || at == std::string::npos ? -1 : std::atoi(out.c_str() + at + 5);
  }

  zbtest::ScopedTestRoot root_;
  ExtensionMachine machine_{root_};
};

TEST_F(AddInClientTest, ButtonsSendTheSelectionKeepTheClipboardAndRefuseAnUnreadableItem) {
  InstallRecorder();
  platform::SetClipboardContents("TEXT kept");
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3") + "dump toolbar\nselect First Third\n" +
                       "button \"Create Management Rules\"\n" + ExtensionMachine::WaitFor("Command Index$$$8") +
                       "button \"Add to SPAM Rules\"\n" + ExtensionMachine::WaitFor("Command Index$$$7") +
                       "fail-item 1\nbutton \"Accelerate Rule\"\nclose\n";
  DWORD code = machine_.RunHost("Test", script);
  std::string out = machine_.Output(), log = machine_.Log();
  ASSERT_EQ(code, 0u) << out << log;

  // The add-in's buttons, not the extension's.
  EXPECT_EQ(out.find("extension Kelvanta"), std::string::npos) << out;
  EXPECT_NE(out.find("add-in 'Create Management Rules' tip 'Create Management Rules' style 3 face 205 group visible "
                     "enabled"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("add-in 'Add to SPAM Rules' tip 'Add to SPAM Rules' style 3 face 202 visible enabled"),
            std::string::npos)
      << out;
  EXPECT_EQ(platform::ClipboardContents(), "TEXT kept");

  std::vector<std::string> ids;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("selected ", 0) == 0 && line.size() > 20) {
      std::string id = line.substr(9);
      std::transform(id.begin(), id.end(), id.begin(), ::toupper);
      ids.push_back(id);
    }
  ASSERT_EQ(ids.size(), 2u) << out;

  std::vector<CommandItems> fromAddIn;
  for (const auto& c : machine_.Commands())
    if (c.count("Main ID") && c.at("Main ID") == "COMADDIN") fromAddIn.push_back(c);
  ASSERT_EQ(fromAddIn.size(), 2u) << out << log;
  const CommandItems& rule = fromAddIn[0];
  EXPECT_EQ(rule.at("Command Index"), "8");
  EXPECT_EQ(rule.at("Context"), "2");
  EXPECT_EQ(rule.at("Event ID"), "2");
  EXPECT_EQ(rule.at("Total Messages"), "2");
  EXPECT_EQ(rule.at("Message 0 ID"), ids[0]);
  EXPECT_EQ(rule.at("Message 1 ID"), ids[1]);
  EXPECT_EQ(rule.at("Message 1 Class"), "IPM.Note");
  EXPECT_EQ(rule.at("Message 0 Flags"), "0");  // unread and sent
  EXPECT_EQ(rule.at("Message 0 Type"), "5");
  EXPECT_FALSE(rule.at("Folder ID").empty());
  EXPECT_FALSE(rule.at("Store ID").empty());
  EXPECT_EQ(rule.count("Window Handle"), 0u);
  EXPECT_EQ(fromAddIn[1].at("Command Index"), "7");

  const char* sequence[] = {"AddIn: Retrieving module handle...", "AddIn: Module handle: ", "AddIn: Connecting to Outlook",
                            "AddIn: Retrieving explorer", "AddIn: Retrieving toolbars",
                            "AddIn: Retrieving standard toolbar", "AddIn: Retrieving toolbar controls",
                            "AddIn: Main connection complete", "AddIn: Adding toolbar button: Create Management Rules",
                            "AddIn: Hooking into toolbar button events", "AddIn: Connection complete",
                            "AddIn: Command 8 received", "AddIn: Command 7 received", "AddIn: Command 9 received",
                            ("AddIn: Could not access or retrieve information about selected message 2.; Could not "
                             "access the ID of the message.; (8004010f)")};
  size_t at = 0;
  for (const char* line : sequence) {
    size_t found = log.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << "\n" << log;
    if (found != std::string::npos) at = found;
  }
}

// Another program's window with the tray program's title, up before the client starts: the
// add-in's commands go to the installed program all the same.
TEST_F(AddInClientTest, AnotherProgramsWindowWithTheTrayProgramsTitleIsPassedOver) {
  HANDLE imposter = machine_.StartImposter();
  ASSERT_NE(imposter, nullptr);
  InstallRecorder();
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3") + "select First\nbutton \"Add to SPAM Rules\"\n" +
                       ExtensionMachine::WaitFor("Command Index$$$7") + "close\n";
  DWORD code = machine_.RunHost("Test", script);
  ExtensionMachine::EndImposter(imposter);
  ASSERT_EQ(code, 0u) << machine_.Output();
  int fromAddIn = 0;
  for (const auto& c : machine_.Commands())
    if (c.count("Main ID") && c.at("Main ID") == "COMADDIN" && c.at("Command Index") == "7") ++fromAddIn;
  EXPECT_EQ(fromAddIn, 1) << machine_.Output() << machine_.Log();
  EXPECT_EQ(machine_.ImposterRecord(), "");
}

// The add-in's clicks right after the extension's message-window events of the same client,
// to a tray program slow to take each text: every text arrives once, in the order handed over.
TEST_F(AddInClientTest, ClicksAndTheExtensionsEventsArriveOnceEachInTheirOrder) {
  InstallRecorder();
  machine_.SlowRecorderDown(15);
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3");
  std::vector<std::string> expected = {"3/2"};
  for (int round = 0; round < 10; ++round) {
    script += "open First\nclose-message\nselect First Second\nbutton \"Add to SPAM Rules\"\nbutton \"Move to Default\"\n";
    for (const char* text : {"6/7", "2/2 7 add-in", "2/2 10 add-in"}) expected.push_back(text);
  }
  script += "button \"Create Management Rules\"\n" + ExtensionMachine::WaitFor("Command Index$$$8") + "close\n";
  expected.push_back("2/2 8 add-in");
  expected.push_back("6/2");
  machine_.ExpectTexts(script, expected);
}

// A tray program that hangs before it reads a text it was sent: the next click waits its turn
// for three seconds at most, and its command is dropped, as one that finds no tray program.
TEST_F(AddInClientTest, AClickWaitsOnAHungTrayProgramAtMostThreeSeconds) {
  InstallRecorder();
  machine_.SlowRecorderDown(8000, 3, 3);  // the second click
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3") + "select First\nbutton \"Add to SPAM Rules\"\n" +
                       ExtensionMachine::WaitFor("Command Index$$$7") + "button \"Accelerate Rule\"\n" +
                       "timed button \"Move to Default\"\nclose\n";
  const int waited = RunTimedClick(script);
  ASSERT_NE(waited, -1);
  EXPECT_LT(waited, 4500) << machine_.Output();
  EXPECT_GE(waited, 2900) << machine_.Output();
  EXPECT_TRUE(ExtensionMachine::WaitForTrayProgramsToEnd());
}

// A tray program whose thread stays busy for 8 s after it took a text and put its plain title
// back (a command waiting for its worker): the next click returns within its three seconds all
// the same and its command is dropped, as one that finds no turn in time, while the client
// extension's text that follows waits for the tray program and arrives.
TEST_F(AddInClientTest, AClickBesideABusyTrayProgramReturnsWithinThreeSeconds) {
  InstallRecorder();
  machine_.KeepRecorderBusy(8000, 2);  // after the first click
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3") + "select First\nbutton \"Add to SPAM Rules\"\n" +
                       ExtensionMachine::WaitFor("Command Index$$$7") + "timed button \"Move to Default\"\nclose\n";
  const int waited = RunTimedClick(script);
  ASSERT_NE(waited, -1);
  EXPECT_LT(waited, 4500) << machine_.Output();
  EXPECT_TRUE(ExtensionMachine::WaitForTrayProgramsToEnd());
  // The dropped click posts one WM_USER of its own, in case its text was taken at the last
  // moment; whenever it comes, it finds the plain title (recorded as "-/-"), which the tray
  // program passes over.
  std::vector<std::string> texts = machine_.CommandSequence();
  const auto plain = std::count(texts.begin(), texts.end(), "-/-");
  EXPECT_LE(plain, 1) << machine_.Log();
  texts.erase(std::remove(texts.begin(), texts.end(), "-/-"), texts.end());
  EXPECT_EQ(texts, (std::vector<std::string>{"3/2", "2/2 7 add-in", "6/2"})) << machine_.Log();
}

TEST_F(AddInClientTest, WithoutAMainWindowTheAddInAddsNoButtons) {
  InstallRecorder();
  DWORD code = machine_.RunHost("Test", ExtensionMachine::WaitFor("Event ID$$$3") + "dump toolbar\nclose\n", 20000,
                                "--no-ui");
  ASSERT_EQ(code, 0u) << machine_.Output();
  EXPECT_EQ(machine_.Output().find("add-in '"), std::string::npos) << machine_.Output();
  std::string log = machine_.Log();
  EXPECT_NE(log.find("AddIn: Could not obtain an interface to the active explorer in Outlook."), std::string::npos)
      << log;
  EXPECT_EQ(log.find("AddIn: Adding toolbar button"), std::string::npos) << log;
}

TEST_F(AddInClientTest, TheTrayProgramTakesTheAddInsCommandAndQuitsWithTheClient) {
  zbtest::InstallProgram(root_, std::string(ZB_BINARY_DIR) + "/bin/KLVSZB.exe",
                         std::string(ExtensionMachine::kFolder) + "KLVSZB.exe");
  std::ofstream(machine_.File("ZB - jo - Test - Management Rules.dat")) << "";
  std::string log = std::string("\"C:\\") + ExtensionMachine::kFolder + "ZB - General Operations.log\"";
  std::string script = "wait-file " + log + " \"Outlook Open: Starting processor...\"\n" +
                       "select First Second\nbutton \"Create Management Rules\"\n" + "wait-file " + log +
                       " \"* Command: 8\"\nclose\n";
  DWORD code = machine_.RunHost("Test", script, 30000);
  std::string out = machine_.Output();
  ASSERT_EQ(code, 0u) << out << machine_.Log();
  EXPECT_NE(out.find("file holds: * Command: 8"), std::string::npos) << out << machine_.Log();
  EXPECT_TRUE(ExtensionMachine::WaitForTrayProgramsToEnd());
  std::string text = machine_.Log();
  EXPECT_NE(text.find("AddIn: Command 8 received"), std::string::npos) << text;
  // Outlook's closing event or its window gone, whichever the tray program sees first, ends
  // the session.
  size_t last = text.rfind("* Command Complete");
  size_t cleaning = text.find("Cleaning up...", last == std::string::npos ? 0 : last);
  ASSERT_NE(cleaning, std::string::npos) << text;
  EXPECT_NE(text.find("Completed", cleaning), std::string::npos) << text;
}

}  // namespace
