// Program starts, the shell's handlers, the registered file types, choosing a file of a folder and
// file installation of the file system services.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CStatusMessage.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinCommDlg.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinRegistry.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WinVersion.h"
#include "support/MachineFiles.h"
#include "support/TestResources.h"
#include "support/TestRoot.h"

namespace {

using zbtest::FileBytes;
using zbtest::Mapped;
using zbtest::PutFile;

// Takes a Windows path and looks at the file of the host that Mapped gives for it.
bool Exists(const std::string& windowsPath) { return std::filesystem::exists(Mapped(windowsPath)); }

// Dates a file the given number of hours from now (negative: in the past).
void SetAge(const std::string& windowsPath, int hoursFromNow) {
  std::filesystem::last_write_time(Mapped(windowsPath),
                                   std::filesystem::file_time_type::clock::now() + std::chrono::hours(hoursFromNow));
}

// A program of the machine that leaves a marker file when it runs.
void PutMarkingProgram(const std::string& windowsPath, const std::string& markerWindowsPath) {
  // The script is run by the host's shell, so the marker is written under its mapped path and not
  // under its Windows name.
  PutFile(windowsPath, "#!/bin/sh\necho ran > '" + Mapped(markerWindowsPath).string() + "'\n");
}

// A started program runs on its own, so its marker can appear late. This polls up to 100 times
// with 20 ms between, about two seconds, before it gives up.
bool WaitForFile(const std::string& windowsPath) {
  for (int i = 0; i < 100; ++i) {
    if (Exists(windowsPath)) return true;
    Sleep(20);
  }
  return false;
}

// With no start on record the expectation fails the test, and an empty record is returned so that
// the caller's own checks can still run without reading past an empty list.
platform::ProgramStart LastStart() {
  auto starts = platform::StartedPrograms();
  EXPECT_FALSE(starts.empty());
  return starts.empty() ? platform::ProgramStart{} : starts.back();
}

std::string Text(const CFileSystem& fs) { return std::string(fs.GetStatusText()); }

// Builds the expected error text with the same class the services use, so the tests need not spell
// out the system's message for a code.
std::string ErrorLine(DWORD code) {
  CStatusMessage status;
  status.AddWin32Error(code);
  return std::string(status.GetText());
}

// Writes the unnamed default value of a class key and creates the key when it is new, as for
// ".zbr". A failed assertion leaves only this helper, so the calling test goes on.
void SetClassesValue(const char* key, const char* value) {
  CRegistryKey registry;
  ASSERT_TRUE(registry.Open(HKEY_CLASSES_ROOT, key, KEY_ALL_ACCESS, TRUE)) << registry.GetStatusText();
  ASSERT_TRUE(registry.SetStringValue("", value));
}

TEST(CFileSystemProgramTest, ProgramPathsWithBlanksNeverStartAnotherProgram) {
  zbtest::ScopedTestRoot root;
  PutMarkingProgram("C:\\Program.exe", "C:\\program-ran");
  PutMarkingProgram("C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZB.exe", "C:\\klvszb-ran");
  CFileSystem fs;
  DWORD pid = 0;
  // The folder is given without its closing backslash. The command line must still join folder and
  // file correctly, and the current directory of the start shows the backslash added.
  ASSERT_TRUE(fs.RunProgram("C:\\Program Files\\Kelvanta\\Zorbel", "KLVSZB.exe", "", IDLE_PRIORITY_CLASS, FALSE, &pid))
      << Text(fs);
  EXPECT_TRUE(WaitForFile("C:\\klvszb-ran"));
  // Checked only after the right program's marker has appeared.
  EXPECT_FALSE(Exists("C:\\program-ran"));
  platform::ProgramStart start = LastStart();
  EXPECT_EQ(start.pid, pid);
  EXPECT_EQ(start.command_line, "\"C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZB.exe\"");
  EXPECT_EQ(start.creation_flags, DWORD(IDLE_PRIORITY_CLASS));
  EXPECT_EQ(start.show, SW_HIDE);
  EXPECT_EQ(start.current_directory, "C:\\Program Files\\Kelvanta\\Zorbel\\");

  // A program that is not there fails with the file named as the caller gave it.
  EXPECT_FALSE(fs.RunProgram("C:\\Program Files\\Kelvanta\\Zorbel\\", "Missing.exe", "-x", 0, FALSE));
  // The system's error line follows the quoted path directly; any separator between them comes
  // from the error text itself.
  EXPECT_EQ(
      "Could not run the file 'C:\\Program "
      "Files\\Kelvanta\\Zorbel\\Missing.exe'" +
          ErrorLine(ERROR_FILE_NOT_FOUND),
      Text(fs));
}

TEST(CFileSystemProgramTest, NotepadComesFromTheWindowsFolderWithTheReportQuoted) {
  zbtest::ScopedTestRoot root;
  const std::string report = "C:\\Documents and Settings\\User\\Local Settings\\Temp\\Zorbel Test.tmp";
  PutFile(report, "report");
  // A planted Notepad in the current folder is never the one started.
  PutMarkingProgram("C:\\Notepad.exe", "C:\\planted-ran");
  // Makes the folder with the planted program the current one, where a search by bare name could
  // find it.
  ASSERT_TRUE(SetCurrentDirectoryA("C:\\"));
  const std::string expected = "\"C:\\WINDOWS\\notepad.exe\" \"" + report + "\"";
  CFileSystem fs;
  ASSERT_TRUE(fs.RunProgram("", "Notepad.exe", report.c_str(), NORMAL_PRIORITY_CLASS, TRUE)) << Text(fs);
  platform::ProgramStart start = LastStart();
  EXPECT_TRUE(platform::NamesEqual(start.command_line, expected)) << start.command_line;
  // The TRUE argument asks for a visible program: it adds a new console to the priority class and
  // shows the window normally. With FALSE, as in the test before, the window is hidden and the
  // flags are the priority class alone.
  EXPECT_EQ(start.creation_flags, DWORD(NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE));
  EXPECT_EQ(start.show, SW_SHOWNORMAL);

  // The same as one command line.
  ASSERT_TRUE(fs.RunProgram("", "", ("Notepad.exe " + report).c_str(), NORMAL_PRIORITY_CLASS, TRUE)) << Text(fs);
  // The report path contains blanks, yet everything after the program name has to arrive as one
  // quoted argument, exactly as when program and argument are passed apart.
  EXPECT_TRUE(platform::NamesEqual(LastStart().command_line, expected)) << LastStart().command_line;
  // An absent marker proves nothing right after a start, so a wrongly chosen program gets a moment
  // to write it first.
  Sleep(100);
  EXPECT_FALSE(Exists("C:\\planted-ran"));

  // Any other command line runs as given, in the caller's current folder.
  ASSERT_TRUE(fs.RunProgram("", "", "\"C:\\Notepad.exe\" -x", 0, FALSE)) << Text(fs);
  // Here the planted program is named by its full path, so it is started on purpose; the check for
  // its marker had to come before this.
  EXPECT_EQ(LastStart().command_line, "\"C:\\Notepad.exe\" -x");
  EXPECT_EQ(LastStart().current_directory, "C:\\");
}

// The three commands cover a handler with no placeholder, a bare %1 and a quoted "%1". The path
// must end up in exactly one pair of quotes in each: appended at the end, quoted on insertion, or
// placed inside the quotes already there.
TEST(CFileSystemProgramTest, ShellHandlersPutThePathInPlaceOfThePlaceholder) {
  zbtest::ScopedTestRoot root;
  const std::string page = "C:\\Program Files\\Kelvanta\\Zorbel\\Help\\Rules.htm";
  const std::string browser = "\"C:\\Program Files\\Internet Explorer\\iexplore.exe\"";
  struct Case {
    const char* command;
    std::string expected;
  } cases[] = {
      {nullptr, browser + " -nohome \"" + page + "\""},  // the seeded command, without a placeholder
      {"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" %1", browser + " \"" + page + "\""},
      {"\"C:\\Program Files\\Internet Explorer\\iexplore.exe\" \"%1\" -new", browser + " \"" + page + "\" -new"},
  };
  for (const Case& c : cases) {
    // The first case has to come first: it relies on the seeded command, which the later cases
    // overwrite in the same test root.
    if (c.command) SetClassesValue("htmlfile\\shell\\open\\command", c.command);
    CFileSystem fs;
    DWORD pid = 0;
    ASSERT_TRUE(fs.OpenHtmlFile(page.c_str(), &pid)) << Text(fs);
    EXPECT_EQ(LastStart().command_line, c.expected);
    EXPECT_EQ(LastStart().pid, pid);
    EXPECT_EQ(LastStart().creation_flags, DWORD(NORMAL_PRIORITY_CLASS | CREATE_NEW_CONSOLE));
  }

  // Addresses use the http handler, which the changes to htmlfile above did not touch, so the
  // seeded command with -nohome is expected again.
  CFileSystem fs;
  ASSERT_TRUE(fs.OpenUrl("http://www.kelvanta.example/zorbel?a=1&b=2")) << Text(fs);
  EXPECT_EQ(LastStart().command_line, browser + " -nohome \"http://www.kelvanta.example/zorbel?a=1&b=2\"");

  // An empty command does nothing; a missing one is reported in an error box.
  size_t started = platform::StartedPrograms().size();
  // An empty command counts as success, and the start count taken just before shows that nothing
  // ran.
  SetClassesValue("http\\shell\\open\\command", "");
  EXPECT_TRUE(fs.OpenUrl("http://www.kelvanta.example/"));
  CRegistryKey classes;
  ASSERT_TRUE(classes.Open(HKEY_CLASSES_ROOT, "http", KEY_ALL_ACCESS, FALSE));
  // Removes the whole shell branch, so the command key is now missing and not merely empty, which
  // is the case that must fail.
  ASSERT_TRUE(classes.DeleteKeyTree("shell"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fs.OpenUrl("http://www.kelvanta.example/"));
  testing::internal::GetCapturedStderr();
  // Covers both calls, the one with the empty command and the one with the missing command.
  EXPECT_EQ(platform::StartedPrograms().size(), started);
  auto boxes = platform::Desktop::Boxes();
  // Exactly one box also shows that the empty command did not raise one.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Text(fs));
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
}

// An extension leads to a class and the class to its description. ".zbr" and ".zbx" share one
// class and must become one type with two extensions, while ".nodesc" leads to an empty
// description and is left out.
TEST(CFileSystemProgramTest, FileTypesComeFromTheRegisteredExtensionsOnce) {
  zbtest::ScopedTestRoot root;
  SetClassesValue(".zbr", "Zorbel.Rules");
  SetClassesValue("Zorbel.Rules", "Zorbel Rules File");
  SetClassesValue(".zbx", "Zorbel.Rules");
  SetClassesValue(".nodesc", "NoDescription");
  SetClassesValue("NoDescription", "");
  CFileSystem fs;
  ASSERT_TRUE(fs.LoadFileTypes(FALSE)) << Text(fs);
  CString description;
  // Extensions are looked up in upper case and without their dot.
  ASSERT_TRUE(fs.m_ExtensionMap.Lookup("HTM", description));
  EXPECT_EQ(std::string(description), "HTML Document");
  EXPECT_FALSE(fs.m_ExtensionMap.Lookup("NODESC", description));
  // The map stores its values as pointers, but the value is a plain index into m_FileTypes and is
  // cast back before use.
  void* index = nullptr;
  ASSERT_TRUE(fs.m_TypeIndexMap.Lookup("Zorbel Rules File", index));
  // This reference points into the loaded table, so it must not be used after the forced reload
  // further down.
  const CStringArray& rules = fs.m_FileTypes[reinterpret_cast<INT_PTR>(index)];
  ASSERT_EQ(rules.GetSize(), 2);
  EXPECT_EQ(std::string(rules[0]), "ZBR");
  EXPECT_EQ(std::string(rules[1]), "ZBX");
  ASSERT_TRUE(fs.m_TypeIndexMap.Lookup("HTML Document", index));
  EXPECT_EQ(fs.m_FileTypes[reinterpret_cast<INT_PTR>(index)].GetSize(),
            2);  // HTM and HTML

  // Read once: a type registered later appears only when forced.
  SetClassesValue(".zbq", "Zorbel.Rules");
  ASSERT_TRUE(fs.LoadFileTypes(FALSE));
  EXPECT_FALSE(fs.m_ExtensionMap.Lookup("ZBQ", description));
  ASSERT_TRUE(fs.LoadFileTypes(TRUE));
  EXPECT_TRUE(fs.m_ExtensionMap.Lookup("ZBQ", description));
  // A forced read replaces the table: appending would have given four extensions here. The index
  // from before the reload still serves because ".zbq" joins an existing type and adds no new
  // description.
  EXPECT_EQ(fs.m_FileTypes[reinterpret_cast<INT_PTR>(index)].GetSize(), 2);
}

// The dialog and list numbers, 10301 and 1100, are the ones the test hands to ChooseFileInFolder.
// Buttons 1 and 2 are the standard IDOK and IDCANCEL.
const char* kChooserTemplate = R"(
DIALOG 10301
  CAPTION "Choose a file"
  SIZE 0 0 200 120
  CONTROL 1100 LISTBOX "" 5 5 190 80 WS_TABSTOP | LBS_NOTIFY
  CONTROL 1 BUTTON "OK" 90 95 50 14 BS_DEFPUSHBUTTON | WS_TABSTOP
  CONTROL 2 BUTTON "Cancel" 145 95 50 14 WS_TABSTOP
END
)";

// Picks the list item with the given text, then presses the button.
class ChooserDriver : public platform::DesktopDriver {
 public:
  ChooserDriver(std::string pick, int button) : pick_(std::move(pick)), button_(button) {}
  void OnWindowShown(const platform::DesktopWindow& w) override {
    // Windows made from other templates are left alone, so a message box would not be answered by
    // this driver.
    if (w.templateId != 10301) return;
    HWND list = GetDlgItem(w.hwnd, 1100);
    int count = int(SendMessageA(list, LB_GETCOUNT, 0, 0));
    // The loop goes on after a match so that items ends up as the complete list in the order
    // shown, which the test compares.
    for (int i = 0; i < count; ++i) {
      char text[MAX_PATH] = {0};
      SendMessageA(list, LB_GETTEXT, WPARAM(i), LPARAM(text));
      items.push_back(text);
      if (pick_ == text) platform::Desktop::Select(w.hwnd, 1100, i);
    }
    // The button is pressed even when no item matched, so the dialog cannot stay open and hang the
    // test.
    platform::Desktop::Click(w.hwnd, button_);
  }
  std::vector<std::string> items;

 private:
  std::string pick_;
  int button_;
};

TEST(CFileSystemProgramTest, ChooseFileOffersTheFilesOfTheAllowedTypes) {
  zbtest::ScopedTestRoot root;
  zbtest::AddTestResources(kChooserTemplate);
  // Two files match in spite of the differing case of their extensions. The other two must be left
  // out: one has a foreign extension, the other none at all.
  PutFile("C:\\Forms\\Reply.OFT", "");
  PutFile("C:\\Forms\\notes.txt", "");
  PutFile("C:\\Forms\\Answer.oft", "");
  PutFile("C:\\Forms\\README", "");
  CStringArray extensions;
  extensions.Add("oft");
  extensions.Add("Msg");
  CFileSystem fs;
  // Both results start with the opposite of what is expected, so the checks fail if the call does
  // not set them.
  CString chosen = "nothing yet";
  BOOL cancelled = TRUE;
  {
    ChooserDriver driver("Reply.OFT", IDOK);
    platform::Desktop::SetDriver(&driver);
    EXPECT_TRUE(fs.ChooseFileInFolder(chosen, "C:\\Forms", extensions, cancelled, 10301, 1100)) << Text(fs);
    // The desktop was given the address of a local driver, so it is taken back before the block
    // ends and the driver is destroyed.
    platform::Desktop::SetDriver(nullptr);
    EXPECT_EQ(driver.items, (std::vector<std::string>{"Answer.oft", "Reply.OFT"}));
  }
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(std::string(chosen), "Reply.OFT");
  {
    ChooserDriver driver("Answer.oft", IDCANCEL);
    platform::Desktop::SetDriver(&driver);
    EXPECT_TRUE(fs.ChooseFileInFolder(chosen, "C:\\Forms", extensions, cancelled, 10301, 1100));
    platform::Desktop::SetDriver(nullptr);
  }
  // Cancelling is not a failure: the call returns TRUE and reports it through the flag. The
  // earlier choice stays although another item was selected in the list.
  EXPECT_TRUE(cancelled);
  EXPECT_EQ(std::string(chosen), "Reply.OFT");

  extensions.RemoveAll();
  extensions.Add("msg");
  extensions.Add("Eml");
  // No file fits, so the call fails without needing a driver to answer a dialog. The message lists
  // the extensions as the caller wrote them, joined by "; ".
  EXPECT_FALSE(fs.ChooseFileInFolder(chosen, "C:\\Forms", extensions, cancelled, 10301, 1100));
  EXPECT_EQ(Text(fs),
            "There currently are no files in the folder 'C:\\Forms' "
            "that you can select for this operation.\n\n"
            "You must create a new file of type: msg; Eml first.");
}

// Types a name into the file dialog and agrees to every question.
class TypingDriver : public platform::DesktopDriver {
 public:
  explicit TypingDriver(std::string name) : name_(std::move(name)) {}
  void OnWindowShown(const platform::DesktopWindow& w) override {
    // Message boxes are told apart first, because they have no file name field to fill in.
    if (w.messageBox) {
      platform::Desktop::Click(w.hwnd, IDYES);
      return;
    }
    platform::Desktop::SetText(w.hwnd, ZB_OFN_FILENAME, name_);
    // An empty name stands for the user giving up, so one driver covers both the accepted and the
    // cancelled dialog.
    platform::Desktop::Click(w.hwnd, name_.empty() ? IDCANCEL : IDOK);
  }

 private:
  std::string name_;
};

TEST(CFileSystemProgramTest, FileDialogsGiveThePathItsNameAndFolder) {
  zbtest::ScopedTestRoot root;
  PutFile("C:\\Data\\Old.pst", "");
  CFileSystem fs;
  CString path = "C:\\Data\\Old.pst";
  CString name, folder;
  BOOL cancelled = TRUE;
  {
    TypingDriver driver("Archive 2006");  // does not exist yet: created after asking
    platform::Desktop::SetDriver(&driver);
    EXPECT_TRUE(fs.ShowOpenFileDialog(path, "pst", "(*.pst)|*.pst||", NULL, cancelled, &name, &folder));
    platform::Desktop::SetDriver(nullptr);
  }
  EXPECT_FALSE(cancelled);
  // The typed name had neither folder nor extension: the folder comes from the path passed in, and
  // ".pst" from the default extension.
  EXPECT_EQ(std::string(path), "C:\\Data\\Archive 2006.pst");
  EXPECT_EQ(std::string(name), "Archive 2006.pst");
  EXPECT_EQ(std::string(folder), "C:\\Data");
  {
    TypingDriver driver("");
    platform::Desktop::SetDriver(&driver);
    EXPECT_TRUE(fs.ShowSaveFileDialog(path, "csv", "(*.csv)|*.csv||", NULL, cancelled));
    platform::Desktop::SetDriver(nullptr);
  }
  EXPECT_TRUE(cancelled);
  // A cancelled dialog leaves the caller's path as the first dialog set it.
  EXPECT_EQ(std::string(path), "C:\\Data\\Archive 2006.pst");
}

// ---- Installation
// ------------------------------------------------------------------------------

const char kServer[] = "C:\\Server\\";
// Folders are passed to InstallFile with their closing backslash, so kTarget is this text followed
// by the file name.
const char kInstall[] = "C:\\Program Files\\Kelvanta\\Zorbel\\";
const char kSource[] = "C:\\Server\\ZBExt.dll";
const char kTarget[] = "C:\\Program Files\\Kelvanta\\Zorbel\\ZBExt.dll";
const char kLog[] = "C:\\Program Files\\Kelvanta\\Zorbel\\SetupZBFiles.txt";

// A newer source on the server and an older installed file.
void PutSourceAndTarget() {
  PutFile(kSource, "new version");
  PutFile(kTarget, "old version");
  // One hour against 48 leaves the source 47 hours newer, far more than any rounding of file times
  // could blur. PutFile comes first, since writing a file would reset its date.
  SetAge(kSource, -1);
  SetAge(kTarget, -48);
}

// Reduces each log line to the mark before its first parenthesis, so the tests do not depend on
// the details after it. A line without a parenthesis is kept whole.
std::vector<std::string> LogMarks() {
  std::vector<std::string> marks;
  std::istringstream lines(FileBytes(kLog));
  std::string line;
  while (std::getline(lines, line)) marks.push_back(line.substr(0, line.find('(')));
  return marks;
}

// The result of the lookup is ignored: a library that was never counted simply leaves the count at
// 0.
DWORD SharedCount(const char* path) {
  CRegistryKey key;
  DWORD count = 0;
  key.GetSharedDllCount(path, count);
  return count;
}

bool TemporaryFilesLeft() {
  for (const auto& entry : std::filesystem::directory_iterator(Mapped(kInstall)))
    if (entry.path().extension() == ".tmp") return true;
  return false;
}

TEST(CFileSystemProgramTest, InstallCopiesOnlyANewerSourceAndCountsTheSharedLibrary) {
  zbtest::ScopedTestRoot root;
  PutSourceAndTarget();
  // Both ways of installing must give the same files, log marks and counts. They share one test
  // root, so the shared count carries over from the first pass to the second.
  for (BOOL versionInstall : {TRUE, FALSE}) {
    SCOPED_TRACE(versionInstall ? "VerInstallFile" : "plain copy");
    // The pass before left a current target behind, so the newer source and older target are set
    // up afresh, and the log is removed to make its marks countable.
    PutSourceAndTarget();
    std::filesystem::remove(Mapped(kLog));
    CFileSystem fs;
    ASSERT_TRUE(fs.InstallFile("ZBExt.dll", "ZBExt.dll", kServer, kInstall, TRUE, versionInstall, FALSE, FALSE, kLog))
        << Text(fs);
    EXPECT_EQ(FileBytes(kTarget), "new version");
    // A real install writes three lines: the source, the target it replaces and a closing "* ".
    EXPECT_EQ(LogMarks(), (std::vector<std::string>{"Source ", "- Dest ", "* "}));
    EXPECT_FALSE(TemporaryFilesLeft());

    // Now current: nothing is copied or counted again.
    // The very date of the installed copy: a second setting of "an hour ago" could fall a
    // second later on a busy machine and make the source newer.
    PutFile(kSource, "same date, other bytes");
    std::filesystem::last_write_time(Mapped(kSource), std::filesystem::last_write_time(Mapped(kTarget)));
    ASSERT_TRUE(fs.InstallFile("ZBExt.dll", "ZBExt.dll", kServer, kInstall, TRUE, versionInstall, FALSE, FALSE, kLog));
    EXPECT_EQ(FileBytes(kTarget), "new version");
    // A target that is already current closes the log with "o " instead of "* ".
    EXPECT_EQ(LogMarks().back(), "o ");
  }
  EXPECT_EQ(SharedCount(kTarget), DWORD(2));  // one per real install

  // A target dated in the future is not taken as current.
  PutSourceAndTarget();
  // By date alone the target would now be 25 hours newer than the source and would be kept.
  SetAge(kTarget, 24);
  CFileSystem fs;
  ASSERT_TRUE(fs.InstallFile("ZBExt.dll", "ZBExt.dll", kServer, kInstall, FALSE, FALSE, FALSE, FALSE));
  EXPECT_EQ(FileBytes(kTarget), "new version");
}

// Each case forces one answer of VerInstallFile and checks the outcome for it. Only the answer
// that the installed file is newer counts as success, although nothing is copied in that case
// either.
TEST(CFileSystemProgramTest, InstallSucceedsOnlyForAnInstalledOrCurrentFile) {
  zbtest::ScopedTestRoot root;
  struct Case {
    DWORD result;  // what VerInstallFile answers
    BOOL installed;
  } cases[] = {
      {VIF_SRCOLD | VIF_TEMPFILE, TRUE},  // the installed file is newer: current
      {VIF_MISMATCH | VIF_TEMPFILE, FALSE},
      {VIF_DIFFLANG | VIF_TEMPFILE, FALSE},
      {VIF_WRITEPROT | VIF_TEMPFILE, FALSE},
      {VIF_FILEINUSE | VIF_TEMPFILE, FALSE},  // no pending copy asked for
      {VIF_SHARINGVIOLATION, FALSE},
      {VIF_ACCESSVIOLATION, FALSE},
      {VIF_OUTOFSPACE, FALSE},
      {VIF_CANNOTREADSRC, FALSE},
      {VIF_DIFFCODEPG, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    PutSourceAndTarget();
    std::filesystem::remove(Mapped(kLog));
    platform::SetVerInstallResult(c.result);
    CFileSystem fs;
    BOOL ok = fs.InstallFile("ZBExt.dll", "ZBExt.dll", kServer, kInstall, TRUE, TRUE, FALSE, FALSE, kLog);
    // The forced answer is taken back directly after the call, before any check, so that it cannot
    // reach a later install.
    platform::SetVerInstallResult(0);
    EXPECT_EQ(ok, c.installed);
    EXPECT_EQ(FileBytes(kTarget), "old version");
    if (c.installed) {
      EXPECT_EQ(LogMarks().back(), "o ");
      continue;
    }
    CStatusMessage expected;
    expected.SetText("Could not copy the file: C:\\Server\\ZBExt.dll\nto: " + CString(kTarget));
    // The whole result goes in, including the VIF_TEMPFILE bit where a case has it, because the
    // service's text is expected to be built from the same value.
    expected.AddVerInstallError(c.result);
    EXPECT_EQ(Text(fs), std::string(expected.GetText()));
    // A failed install stops after the target line, so the log has no closing mark.
    EXPECT_EQ(LogMarks().back(), "- Dest ");
  }
  // After ten cases the count is still zero: neither a failure nor a target that is already
  // current is counted.
  EXPECT_EQ(SharedCount(kTarget), DWORD(0));
}

TEST(CFileSystemProgramTest, ATargetInUseGetsThePendingCopyOrFails) {
  zbtest::ScopedTestRoot root;
  for (BOOL versionInstall : {TRUE, FALSE}) {
    SCOPED_TRACE(versionInstall ? "VerInstallFile" : "plain copy");
    PutSourceAndTarget();
    // The first pass leaves its pending copy behind, which would otherwise make the check for its
    // absence fail in the second pass.
    std::filesystem::remove(Mapped("C:\\Program Files\\Kelvanta\\Zorbel\\ZBExt.dl_"));
    std::filesystem::remove(Mapped(kLog));
    // The open handle shares the file for reading only. Its date can still be compared, but it can
    // be neither overwritten nor deleted until the handle is closed.
    HANDLE holder = CreateFileA(kTarget, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    CFileSystem fs;
    // Without leave for a pending copy the install fails and leaves no "ZBExt.dl_" behind.
    EXPECT_FALSE(fs.InstallFile("ZBExt.dll", "ZBExt.dll", kServer, kInstall, TRUE, versionInstall, FALSE, FALSE));
    EXPECT_FALSE(Exists("C:\\Program Files\\Kelvanta\\Zorbel\\ZBExt.dl_"));

    // The eighth argument now allows the pending copy. The new bytes go beside the target under
    // its name with the last letter replaced by an underscore, so "ZBExt.dll" becomes "ZBExt.dl_".
    ASSERT_TRUE(fs.InstallFile("ZBExt.dll", "ZBExt.dll", kServer, kInstall, TRUE, versionInstall, FALSE, TRUE, kLog))
        << Text(fs);
    CloseHandle(holder);
    // The target in use keeps its old bytes even though the call succeeded.
    EXPECT_EQ(FileBytes(kTarget), "old version");
    EXPECT_EQ(FileBytes("C:\\Program Files\\Kelvanta\\Zorbel\\ZBExt.dl_"), "new version");
    // The log closes as for a real install, but names the pending file.
    EXPECT_EQ(LogMarks().back(), "* ");
    EXPECT_NE(FileBytes(kLog).find("ZBExt.dl_"), std::string::npos);
    EXPECT_FALSE(TemporaryFilesLeft());
  }
  EXPECT_EQ(SharedCount(kTarget),
            DWORD(0));  // the old file was not registered again
}

}  // namespace
