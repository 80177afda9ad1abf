// The command dispatcher: each command index reaching its window or action through the command
// protocol, the refusal while a command window is open, and stopping and starting processing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "dialogs/framework/CKLVDialog.h"
#include "engine/tray/CProcessorApp.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinWindows.h"
#include "support/TestRoot.h"
#include "tests/engine/DataFolder.h"

namespace {

// The application in the session an Outlook extension opened, so that the add-in's commands act
// in it without opening, ending or switching a session.
class CDispatchProbe : public CProcessorApp {
 public:
  CDispatchProbe() {
    m_hInstance = ::GetModuleHandleA(NULL);
    m_strMainID = "77";
    m_strProfileName = "Work";
  }
  BOOL OnOutlookOpen() override {
    ++sessionChanges;
    return TRUE;
  }
  void EndSession(BOOL bQuit, BOOL bStop) override { ++sessionChanges; }

  int sessionChanges = 0;
};

// The user closes every window the commands open as soon as it waits for them.
class CEscapeDriver : public platform::DesktopDriver {
 public:
  CEscapeDriver() { platform::Desktop::SetDriver(this); }
  ~CEscapeDriver() override { platform::Desktop::SetDriver(nullptr); }
  void OnModalIdle(HWND top) override { platform::Desktop::PressEscape(top); }
};

class CommandDispatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zbtest::SetDataFolder("C:\\Data");
    std::filesystem::create_directories(root_.Path() / "drive_c" / "Data");
  }

  std::string ReadLog() {
    std::ifstream in(root_.Path() / "drive_c" / "Data" / "ZB - General Operations.log", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void ClearLog() { std::filesystem::remove(root_.Path() / "drive_c" / "Data" / "ZB - General Operations.log"); }

  // The log's messages, without the date in front of each.
  std::vector<std::string> LogMessages() {
    std::vector<std::string> messages;
    std::string text = ReadLog();
    for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
      std::string line = text.substr(at, end - at);
      size_t sep = line.find(": ");
      messages.push_back(sep == std::string::npos ? line : line.substr(sep + 2));
    }
    return messages;
  }

  static CString AddinCommand(const std::string& index) {
    return CString(("%%%Main ID$$$COMADDIN%%%Context$$$2%%%Event ID$$$2%%%Command Index$$$" + index).c_str());
  }

  // A command window of the template, open with its title, as the tray program tracks it.
  static void OpenTracked(CKLVDialog& window, UINT templateId, const char* title) {
    ASSERT_TRUE(window.CreateModeless());
    window.m_nTemplateId = templateId;
    ::SetWindowTextA(window.GetSafeHwnd(), title);
    DialogOpenedCallback(&window);
  }

  zbtest::ScopedTestRoot root_;
};

TEST_F(CommandDispatchTest, EachIndexReachesItsWindowOrAction) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* index;
    Lines between;  // what the command logs between "* Command: " and "* Command Complete"
  } cases[] = {
      {"1", {}},
      {"2", {}},
      {"3", {"Displaying Management Rules window...", "Management Rules window closed"}},
      {"4", {}},
      {"5", {}},
      {"6", {}},
      // The message commands without a selection: an error box each.
      {"7", {}},
      {"8", {}},
      {"9", {}},
      {"10", {}},
      {"11", {}},
      {"12", {}},
      {"13", {}},
      {"14", {}},
      {"15", {}},
      {"16", {}},
      {"17", {}},
      {"18", {}},
      // Read digit by digit as the protocol's numbers are: "1x" is 10, logged as received.
      {"1x", {}},
  };
  CDispatchProbe app;
  CEscapeDriver driver;
  for (const Case& c : cases) {
    ClearLog();
    app.RouteCommandText(AddinCommand(c.index));
    // Starting processing starts the engine, which finds no mail session here and leaves
    // again, saying so; it is waited for so that its line falls in this command's log.
    ASSERT_TRUE(app.GetConfig()->StopMainLoop());
    Lines seen = LogMessages();
    std::erase(seen, "Shutting down... mail session is no longer valid.");
    std::erase(seen, "Shutting down... Outlook.exe is no longer running.");
    Lines expected = {std::string("* Command: ") + c.index};
    expected.insert(expected.end(), c.between.begin(), c.between.end());
    expected.push_back("* Command Complete");
    EXPECT_EQ(seen, expected) << "index " << c.index;
  }
  EXPECT_EQ(app.sessionChanges, 0);
  EXPECT_EQ(std::string(app.GetMainID()), "77");
}

TEST_F(CommandDispatchTest, TextsWithoutACommandOrFromOutsideLogNothing) {
  CDispatchProbe app;
  app.RouteCommandText("%%%Main ID$$$COMADDIN%%%Context$$$2%%%Event ID$$$2");
  app.RouteCommandText("%%%Context$$$12345%%%Event ID$$$2%%%Command Index$$$5");
  EXPECT_EQ(ReadLog(), "");
  EXPECT_FALSE(app.GetConfig()->m_bUserStopped);
}

TEST_F(CommandDispatchTest, StopAndStartFollowTheUsersStop) {
  CDispatchProbe app;
  CConfigZB* config = app.GetConfig();
  // Start without a stop by the user leaves the engine to itself.
  app.RouteCommandText(AddinCommand("6"));
  EXPECT_FALSE(config->m_bUserStopped);
  app.RouteCommandText(AddinCommand("5"));
  EXPECT_TRUE(config->m_bUserStopped);
  app.RouteCommandText(AddinCommand("5"));
  EXPECT_TRUE(config->m_bUserStopped);
  app.RouteCommandText(AddinCommand("6"));
  EXPECT_FALSE(config->m_bUserStopped);
}

TEST_F(CommandDispatchTest, OpenCommandWindowRefusesOtherCommandsButNotExaminations) {
  CDispatchProbe app;
  CKLVDialog settings(129, NULL);
  OpenTracked(settings, 133, "Global Settings");
  ::ShowWindow(settings.GetSafeHwnd(), SW_SHOWMINIMIZED);

  size_t boxesBefore = platform::Desktop::Boxes().size();
  app.RouteCommandText(AddinCommand("3"));
  app.RouteCommandText(AddinCommand("5"));
  std::vector<std::string> refused = {"* Command: 3", "* Command: 5"};
  EXPECT_EQ(LogMessages(), refused);
  EXPECT_FALSE(app.GetConfig()->m_bUserStopped);
  auto boxes = platform::Desktop::Boxes();
  ASSERT_EQ(boxes.size(), boxesBefore + 2);
  EXPECT_EQ(boxes.back().caption, "Zorbel");
  EXPECT_EQ(boxes.back().text,
            "The window for 'Global Settings' is still in use.\n"
            "Please close this window before selecting other Zorbel commands.");
  EXPECT_EQ(boxes.back().owner, settings.GetSafeHwnd());
  EXPECT_EQ(platform::Desktop::Foreground(), settings.GetSafeHwnd());
  EXPECT_FALSE(::IsIconic(settings.GetSafeHwnd()));

  // The examinations open no command window and run beside one.
  ClearLog();
  app.RouteCommandText(AddinCommand("15"));
  std::vector<std::string> examined = {"* Command: 15", "* Command Complete"};
  EXPECT_EQ(LogMessages(), examined);

  // A closed window refuses nothing, though its handle is still the last one.
  DialogClosedCallback(&settings);
  settings.DestroyWindow();
  ClearLog();
  app.RouteCommandText(AddinCommand("12"));
  EXPECT_EQ(LogMessages(), std::vector<std::string>({"* Command: 12", "* Command Complete"}));
}

// The accept form of Add to SPAM Rules is a command window as well.
TEST_F(CommandDispatchTest, OpenAcceptFormOfAddToSpamRulesRefusesOtherCommands) {
  CDispatchProbe app;
  CKLVDialog accept(129, NULL);
  OpenTracked(accept, 242, "Add to SPAM Rules");
  app.RouteCommandText(AddinCommand("1"));
  EXPECT_EQ(LogMessages(), std::vector<std::string>({"* Command: 1"}));
  EXPECT_EQ(platform::Desktop::Boxes().back().text,
            "The window for 'Add to SPAM Rules' is still in use.\n"
            "Please close this window before selecting other Zorbel commands.");
  DialogClosedCallback(&accept);
  accept.DestroyWindow();
}

}  // namespace
