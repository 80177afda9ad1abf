// The extension's texts handed to a tray program that is slow to take each, many close
// together and from two of the client's windows: every one arrives once, in the order handed
// over.
#include <gtest/gtest.h>

#include "tests/extension/ExtensionFixture.h"

namespace {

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

}  // namespace
