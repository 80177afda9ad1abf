// An install with its window and pages, answered as a user would: the background window on a
// thread of its own, the pages in order, the agreement's OK enabled only after accepting, and
// the chosen folder extended by the product's name.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SetupMachine.h"
#include "platform/win/DesktopDriver.h"
#include "setup/CSetupDlg.h"
#include "support/MachineFiles.h"
#include "support/TestRoot.h"

namespace {

using platform::Desktop;

class PageAnswerer : public platform::DesktopDriver {
 public:
  void OnModalIdle(HWND top) override {
    if (top == accepting_) {
      accepting_ = nullptr;
      okAfterAccepting = ::IsWindowEnabled(::GetDlgItem(top, IDOK)) != FALSE;
      Desktop::Click(top, IDOK);
      return;
    }
    if (!handled_.insert(top).second) return;
    platform::DesktopWindow window;
    if (!Desktop::Describe(top, &window)) return;
    if (window.messageBox) {
      boxes.push_back(window.boxText);
      Desktop::PressEnter(top);
      return;
    }
    pages.push_back(window.templateId);
    switch (window.templateId) {
      case 332:
        // Accept first; OK is looked at once the page has taken the choice.
        okBeforeAccepting = ::IsWindowEnabled(::GetDlgItem(top, IDOK)) != FALSE;
        Desktop::Check(top, 1152, true);
        accepting_ = top;
        break;
      case 180:
        Desktop::SetText(top, 1115, "C:\\Apps");
        Desktop::Click(top, IDOK);
        break;
      case 132: case 329: case 330: case 133:
        Desktop::Click(top, IDOK);
        break;
      default:
        handled_.erase(top);  // the background and copy windows are left alone
        pages.pop_back();
        break;
    }
  }

  std::vector<int> pages;
  std::vector<std::string> boxes;
  bool okBeforeAccepting = true;
  bool okAfterAccepting = false;

 private:
  std::set<HWND> handled_;
  HWND accepting_ = nullptr;
};

TEST(CSetupDlgPagesTest, PagesInOrderThenTheInstallIntoTheChosenFolder) {
  zbtest::ScopedTestRoot root;
  zbtest::PutFile("C:\\Source\\Files.dat", "PROD: Test Product\r\nCODE: ZB\r\nFILE: A.txt$2$\r\nRQOS: Windows\r\n");
  zbtest::PutFile("C:\\Source\\A.txt", "a file");
  zbtest::PutFile("C:\\Source\\License-ZB.txt", "Terms.\r\nMore terms.\r\n");
  PageAnswerer answerer;
  Desktop::SetDriver(&answerer);
  auto* pSetup = new CSetupDlg;
  ASSERT_TRUE(pSetup->m_FileSystem.FetchStandardFolders());
  pSetup->m_FileSystem.m_strCurrentFolder = "C:\\Source\\";
  ASSERT_TRUE(pSetup->ReadFileLists());
  EXPECT_EQ(1, RunProgressWindow(pSetup));
  Desktop::SetDriver(nullptr);

  EXPECT_EQ((std::vector<int>{132, 332, 329, 180, 330}), answerer.pages);
  EXPECT_FALSE(answerer.okBeforeAccepting);
  EXPECT_TRUE(answerer.okAfterAccepting);
  EXPECT_TRUE(answerer.boxes.empty()) << answerer.boxes.front();
  EXPECT_EQ("a file", zbtest::FileBytes("C:\\Apps\\Kelvanta\\A.txt"));
  EXPECT_EQ("C:\\Apps\\Kelvanta\\", zbtest::RegistryString(HKEY_LOCAL_MACHINE,
                                                          "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kelvanta",
                                                          "Path"));
}

}  // namespace
