// The mail client host as a program: its profile's folder and selection, the menu bar it
// offers extensions, an extension library that cannot be loaded, and a clean close.
#include <gtest/gtest.h>

#include "support/MailClientMachine.h"

namespace {

TEST(MailClientHostTest, ListsSelectsSkipsAnUnloadableLibraryAndCloses) {
  zbtest::ScopedTestRoot root;
  zbtest::MailClientMachine machine(root);
  ASSERT_TRUE(machine.MakeProfile("Test", {"First", "Second", "Third"}));
  ASSERT_TRUE(zbtest::MailClientMachine::RegisterExtension("Kelvanta", "C:\\Program Files\\Kelvanta\\Hubrinel.dll"));
  DWORD code = machine.RunHost("Test", "dump folder\nselect First Third Missing\ndump menus\nmenu \"&Options...\"\nclose\n");
  std::string out = machine.Output();
  EXPECT_EQ(code, 0u) << out;
  EXPECT_NE(out.find("Extension 'Kelvanta' skipped: could not load 'C:\\Program Files\\Kelvanta\\Hubrinel.dll'"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("message 'Second'"), std::string::npos) << out;
  EXPECT_NE(out.find("selected 2"), std::string::npos) << out;
  EXPECT_NE(out.find("popup &Tools"), std::string::npos) << out;
  // The client's own item, with no extension to take it.
  EXPECT_NE(out.find("menu 200: 00000001"), std::string::npos) << out;
  EXPECT_NE(out.find("closed"), std::string::npos) << out;
}

TEST(MailClientHostTest, UnknownProfileEndsWithAnError) {
  zbtest::ScopedTestRoot root;
  zbtest::MailClientMachine machine(root);
  EXPECT_EQ(machine.RunHost("Nobody", "close\n"), 1u);
  EXPECT_NE(machine.Output().find("Could not log on to the profile 'Nobody'"), std::string::npos) << machine.Output();
}

}  // namespace
