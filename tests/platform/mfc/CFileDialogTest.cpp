// The open and save file dialogs answered by a driver as a user answers them: a name typed,
// the questions of the flags, Cancel, and no one at the desktop.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/mfc/CFileDialog.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinFiles.h"
#include "support/MachineFiles.h"
#include "support/TestRoot.h"

namespace {

using platform::Desktop;

// Types each name in turn into the file dialog and presses its button (or Cancel for an
// empty name); answers each question box from its queue, recording the text.
class FileDialogDriver : public platform::DesktopDriver {
 public:
  FileDialogDriver(std::deque<std::string> names, std::deque<int> answers)
      : names_(std::move(names)), answers_(std::move(answers)) {}
  ~FileDialogDriver() override { Desktop::SetDriver(nullptr); }

  void OnWindowShown(const platform::DesktopWindow& w) override {
    if (w.messageBox) {
      questions.push_back(w.boxText);
      int answer = answers_.empty() ? IDCANCEL : answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      Desktop::Click(w.hwnd, answer);
      return;
    }
    dialog = w;
    Next(w.hwnd);
  }
  // The dialog stayed open after a question: the next name.
  void OnModalIdle(HWND top) override {
    if (top == dialog.hwnd && questions.size() > handled_) {
      handled_ = questions.size();
      Next(top);
    }
  }

  platform::DesktopWindow dialog;
  std::vector<std::string> questions;

 private:
  void Next(HWND hwnd) {
    if (names_.empty() || names_.front().empty()) {
      Desktop::Click(hwnd, IDCANCEL);
      return;
    }
    Desktop::SetText(hwnd, ZB_OFN_FILENAME, names_.front());
    names_.pop_front();
    Desktop::Click(hwnd, IDOK);
  }
  std::deque<std::string> names_;
  std::deque<int> answers_;
  size_t handled_ = 0;
};

const DWORD kFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_CREATEPROMPT | OFN_LONGNAMES;

TEST(CFileDialogTest, SaveAsksBeforeReplacingAndAddsTheDefaultExtension) {
  zbtest::ScopedTestRoot root;
  zbtest::PutFile("C:\\Reports\\Senders.csv", "old");
  FileDialogDriver driver({"Senders", "Domains"}, {IDNO, IDYES});
  Desktop::SetDriver(&driver);
  CFileDialog dialog(FALSE, "csv", "C:\\Reports\\Senders.csv", kFlags, "(*.csv)|*.csv||");
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(driver.dialog.text, "Save As");
  // "Senders" exists: not replaced; "Domains" does not: created after asking.
  ASSERT_EQ(driver.questions.size(), 2u);
  EXPECT_EQ(driver.questions[0], "C:\\Reports\\Senders.csv already exists.\nDo you want to replace it?");
  EXPECT_EQ(driver.questions[1], "C:\\Reports\\Domains.csv\nThis file does not exist.\nDo you want to create it?");
  EXPECT_EQ(std::string(dialog.GetPathName()), "C:\\Reports\\Domains.csv");
  EXPECT_EQ(std::string(dialog.GetFileName()), "Domains.csv");
  EXPECT_EQ(std::string(dialog.GetFileTitle()), "Domains");
  EXPECT_EQ(std::string(dialog.GetFileExt()), "csv");
  EXPECT_EQ(std::string(dialog.GetFolderPath()), "C:\\Reports");
  EXPECT_EQ(dialog.m_ofn.nFilterIndex, DWORD(1));
}

TEST(CFileDialogTest, OpenTakesFullPathsKeepsOrChangesTheCurrentFolderAndCancels) {
  zbtest::ScopedTestRoot root;
  zbtest::PutFile("C:\\Data\\Archive 2005.pst", "");
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  {
    FileDialogDriver driver({"C:\\Data\\Archive 2005.pst"}, {});
    Desktop::SetDriver(&driver);
    CFileDialog dialog(TRUE, "pst", NULL, kFlags, "Personal Folders (*.pst)|*.pst|All Files (*.*)|*.*||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(driver.questions.empty());
    EXPECT_EQ(std::string(dialog.GetPathName()), "C:\\Data\\Archive 2005.pst");
    EXPECT_EQ(platform::CurrentDirectory(), "C:\\");
  }
  {
    // Without OFN_NOCHANGEDIR the chosen file's folder becomes the current one; a missing
    // file that must exist keeps the dialog open.
    FileDialogDriver driver({"Missing.pst", "Archive 2005.pst"}, {IDOK});
    Desktop::SetDriver(&driver);
    CFileDialog dialog(TRUE, "pst", "C:\\Data\\", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, "(*.pst)|*.pst||");
    ASSERT_EQ(dialog.DoModal(), IDOK);
    ASSERT_EQ(driver.questions.size(), 1u);
    EXPECT_EQ(driver.questions[0], "C:\\Data\\Missing.pst\nFile not found.\nCheck the file name and try again.");
    EXPECT_EQ(platform::CurrentDirectory(), "C:\\Data");
  }
  {
    FileDialogDriver driver({""}, {});
    Desktop::SetDriver(&driver);
    CFileDialog dialog(TRUE, "pst", "C:\\Data\\Archive 2005.pst", kFlags, "(*.pst)|*.pst||");
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(CommDlgExtendedError(), DWORD(0));
    EXPECT_EQ(std::string(dialog.GetPathName()), "C:\\Data\\Archive 2005.pst");  // untouched
  }
  // With no one at the desktop the dialog is cancelled and says so.
  testing::internal::CaptureStderr();
  CFileDialog dialog(TRUE, "pst", NULL, kFlags, "(*.pst)|*.pst||");
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no one to answer"), std::string::npos);
}

}  // namespace
