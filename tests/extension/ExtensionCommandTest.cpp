// The extension in the client host, end to end: the events it sends to the installed tray
// program with the current folder and the selection, what it answers for ids that are not its
// own, its menus and buttons, its log, and another program's window of the same title.
#include <gtest/gtest.h>

#include "tests/extension/ExtensionFixture.h"

namespace {

using zbtest::CommandItems;
using zbtest::ExtensionMachine;

// The lower-case hex entry IDs the host printed for "selected" and the folder's messages.
std::vector<std::string> SelectedIds(const std::string& out) {
  std::vector<std::string> ids;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("selected ", 0) == 0 && line.size() > 20) ids.push_back(line.substr(9));
  return ids;
}

const CommandItems* FindCommand(const std::vector<CommandItems>& commands, const std::string& event,
                                const std::string& context) {
  for (const auto& c : commands)
    if (c.count("Event ID") && c.at("Event ID") == event && c.at("Context") == context) return &c;
  return nullptr;
}

TEST(ExtensionCommandTest, EventsCarryTheFolderSelectionAndOpenMessageToTheStartedTrayProgram) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  machine.InstallRecorder();
  ASSERT_TRUE(machine.MakeProfile("Test", {"First", "Second", "Third"}));
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3") + "select First Third\n" +
                       "menu \"&Zorbel 6.0\" \"&Management Rules...\"\n" + ExtensionMachine::WaitFor("Command Index$$$3") +
                       "open Second\nclose-message\n" + ExtensionMachine::WaitFor("Context$$$7") + "close\n";
  DWORD code = machine.RunHost("Test", script);
  std::string out = machine.Output(), log = machine.Log();
  ASSERT_EQ(code, 0u) << out;
  std::vector<CommandItems> commands = machine.Commands();
  ASSERT_EQ(commands.size(), 4u) << out << log;

  const CommandItems* open = FindCommand(commands, "3", "2");
  const CommandItems* command = FindCommand(commands, "2", "2");
  const CommandItems* messageClosed = FindCommand(commands, "6", "7");
  const CommandItems* closed = FindCommand(commands, "6", "2");
  ASSERT_TRUE(open && command && messageClosed && closed) << out;
  // One Main ID for the process, drawn by the first event.
  std::string mainId = open->at("Main ID");
  EXPECT_NE(mainId, "0");
  for (const auto& c : commands) EXPECT_EQ(c.at("Main ID"), mainId);
  EXPECT_TRUE(open->count("Window Handle"));
  EXPECT_EQ(open->size(), 4u);

  std::vector<std::string> ids = SelectedIds(out);
  ASSERT_EQ(ids.size(), 2u) << out;
  EXPECT_EQ(command->at("Command Index"), "3");
  EXPECT_EQ(command->at("Total Messages"), "2");
  EXPECT_EQ(command->at("Message 0 ID"), ids[0]);
  EXPECT_EQ(command->at("Message 1 ID"), ids[1]);
  EXPECT_EQ(command->at("Message 0 Class"), "IPM.Note");
  EXPECT_EQ(command->at("Message 1 Type"), "5");
  EXPECT_TRUE(command->count("Message 1 Flags"));
  EXPECT_FALSE(command->at("Folder ID").empty());
  EXPECT_FALSE(command->at("Store ID").empty());
  EXPECT_EQ(command->at("Window Handle"), open->at("Window Handle"));

  EXPECT_FALSE(messageClosed->at("Message ID").empty());
  EXPECT_EQ(messageClosed->at("Store ID"), command->at("Store ID"));
  EXPECT_FALSE(closed->count("Folder ID") || closed->count("Message ID") || closed->count("Total Messages"));

  // The log: start-up lines with Main ID 0, then the started program with its version.
  EXPECT_NE(log.find(": Ext 0: *********************************************\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find(": Ext 0: Starting up"), std::string::npos) << log;
  EXPECT_NE(log.find(": Ext 0: Outlook: 10.0.2627.1"), std::string::npos) << log;
  EXPECT_NE(log.find(": Ext 0: OS: "), std::string::npos) << log;
  EXPECT_LT(log.find("Initializing contexts..."), log.find("Completed initializing contexts...")) << log;
  EXPECT_NE(log.find(": Ext " + mainId + ": Event ID: 3"), std::string::npos) << log;
  EXPECT_NE(log.find("KLVSZB.exe is not running, starting..."), std::string::npos) << log;
  EXPECT_NE(log.find("Version: 6.0.1.7"), std::string::npos) << log;
  EXPECT_NE(log.find("Command received: 3"), std::string::npos) << log;
  EXPECT_NE(log.find("Msg window closing..."), std::string::npos) << log;
  EXPECT_NE(log.find("Window closing..."), std::string::npos) << log;
}

// Another program's window with the tray program's title, up before the client starts: the
// extension passes over it, starts the installed program and sends it everything.
TEST(ExtensionCommandTest, AnotherProgramsWindowWithTheTrayProgramsTitleIsPassedOver) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  HANDLE imposter = machine.StartImposter();
  ASSERT_NE(imposter, nullptr);
  machine.InstallRecorder();
  ASSERT_TRUE(machine.MakeProfile("Test", {"First"}));
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3") + "menu \"&Zorbel 6.0\" \"&Management Rules...\"\n" +
                       ExtensionMachine::WaitFor("Command Index$$$3") + "close\n";
  DWORD code = machine.RunHost("Test", script);
  ExtensionMachine::EndImposter(imposter);
  ASSERT_EQ(code, 0u) << machine.Output();
  std::vector<CommandItems> commands = machine.Commands();
  EXPECT_TRUE(FindCommand(commands, "3", "2") && FindCommand(commands, "2", "2")) << machine.Output() << machine.Log();
  EXPECT_EQ(machine.ImposterRecord(), "");
}

TEST(ExtensionCommandTest, OnlyItsOwnCommandsAndButtonsAreSent) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  machine.InstallRecorder();
  ASSERT_TRUE(machine.MakeProfile("Test", {"First"}));
  std::string other = zbtest::InstallProgram(root, zbtest::TestProgram("OtherExt.dll"), "Other\\OtherExt.dll");
  ASSERT_TRUE(zbtest::MailClientMachine::RegisterExtension("Other", other));
  std::string script = ExtensionMachine::WaitFor("Event ID$$$3") + "dump menus\ndump toolbar\n";
  for (int i = 1; i <= 5; ++i) script += "menu \"Other &" + std::to_string(i) + "\"\n";
  // Each command waits for the one before: two senders at once overwrite each other's title.
  script += "menu \"&Zorbel 6.0\" \"&Global Settings...\"\n" + ExtensionMachine::WaitFor("Command Index$$$1") +
            "tooltip \"Add to SPAM Rules\"\nselect First\nbutton \"Create Management Rule\"\n" +
            ExtensionMachine::WaitFor("Command Index$$$8") + "close\n";
  DWORD code = machine.RunHost("Test", script);
  std::string out = machine.Output();
  ASSERT_EQ(code, 0u) << out;

  // The Tools menu begins with a separator and the Zorbel popup, the client's item after it.
  size_t tools = out.find("popup &Tools");
  ASSERT_NE(tools, std::string::npos) << out;
  std::stringstream lines(out.substr(tools));
  std::string first, second, third;
  std::getline(lines, first);
  std::getline(lines, first);
  std::getline(lines, second);
  EXPECT_EQ(first, "    separator") << out;
  EXPECT_EQ(second, "    popup &Zorbel 6.0") << out;
  // Items 1 to 11 take the ids from the first one; the next extension starts 12 above it.
  size_t global = out.find("item &Global Settings... ");
  size_t other1 = out.find("item Other &1 ");
  ASSERT_TRUE(global != std::string::npos && other1 != std::string::npos) << out;
  int firstId = std::stoi(out.substr(global + 25));
  EXPECT_EQ(std::stoi(out.substr(other1 + 14)), firstId + 12) << out;
  EXPECT_NE(out.find("item &Spam Rules... " + std::to_string(firstId + 10)), std::string::npos) << out;

  // Four buttons with the ids of the items 7 to 10.
  EXPECT_NE(out.find("extension Kelvanta 'Add to SPAM Rules' tip '&Add to SPAM Rules...' command " +
                     std::to_string(firstId + 6) + " image 0"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("extension Kelvanta 'Move to Default' tip 'Move to &Default' command " +
                     std::to_string(firstId + 9) + " image 3"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("tooltip: &Add to SPAM Rules..."), std::string::npos) << out;

  // The other extension's commands are answered by it; ZBExt sends nothing for them.
  for (int i = 0; i < 5; ++i)
    EXPECT_NE(out.find("menu " + std::to_string(firstId + 12 + i) + ": 00000000"), std::string::npos) << out;
  std::vector<CommandItems> commands = machine.Commands();
  std::vector<std::string> indexes;
  for (const auto& c : commands)
    if (c.count("Command Index")) indexes.push_back(c.at("Command Index"));
  EXPECT_EQ(indexes, (std::vector<std::string>{"1", "8"})) << out;
  std::string log = machine.Log();
  EXPECT_EQ(log.find("Command received: 13"), std::string::npos) << log;
  EXPECT_NE(log.find("Command received: 8"), std::string::npos) << log;
}

TEST(ExtensionCommandTest, WithTheAddInRegisteredTheMainWindowHasNoButtons) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  machine.InstallRecorder();
  ASSERT_TRUE(machine.MakeProfile("Test", {"First"}));
  // The key's presence decides, whatever it holds.
  ASSERT_TRUE(zbtest::MailClientMachine::SetDWord(
      HKEY_CURRENT_USER, "SOFTWARE\\Microsoft\\Office\\Outlook\\Addins\\KLVSZBCOM.AddIn", "LoadBehavior", 0));
  DWORD code = machine.RunHost("Test", ExtensionMachine::WaitFor("Event ID$$$3") + "dump toolbar\ndump menus\nclose\n");
  std::string out = machine.Output();
  ASSERT_EQ(code, 0u) << out;
  EXPECT_EQ(out.find("extension Kelvanta"), std::string::npos) << out;
  EXPECT_NE(out.find("item Move to &Default"), std::string::npos) << out;
}

TEST(ExtensionCommandTest, AMissingToolsMenuIsReportedTwiceInMenuFail) {
  zbtest::ScopedTestRoot root;
  ExtensionMachine machine(root);
  machine.InstallRecorder();
  ASSERT_TRUE(machine.MakeProfile("Test", {"First"}));
  DWORD code = machine.RunHost("Test", ExtensionMachine::WaitFor("Event ID$$$3") + "close\n", 20000, "--no-tools-menu");
  ASSERT_EQ(code, 0u) << machine.Output();
  std::string report = ExtensionMachine::Read(machine.File("MenuFail.log"));
  size_t firstEntry = report.find("Could not add the item '&Zorbel 6.0' to the Outlook menu.\r\nCould not locate the "
                                  "required Outlook menu.");
  EXPECT_EQ(firstEntry, 0u) << report;
  size_t count = 0;
  for (size_t at = report.find("=========\r\nhM: 0\r\n"); at != std::string::npos;
       at = report.find("=========\r\nhM: 0\r\n", at + 1))
    ++count;
  EXPECT_EQ(count, 2u) << report;
  EXPECT_NE(report.find("cb: 48\r\nfm: 20\r\nft: 0\r\n"), std::string::npos) << report;
  EXPECT_NE(report.find("pM: 0\r\n---------\r\ncb: 48\r\nfm: 16\r\nft: 2048\r\n"), std::string::npos) << report;
}

}  // namespace
