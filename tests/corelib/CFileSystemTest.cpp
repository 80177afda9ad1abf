// File system services: existence tests, text files, folders, deletion, copies onto a file
// held by another process, the standard folders, drives and path texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CStatusMessage.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinNetwork.h"
#include "StartedProgram.h"
#include "support/TestRoot.h"

namespace {

std::filesystem::path Mapped(const std::string& windowsPath) {
  std::filesystem::path path;
  EXPECT_EQ(DWORD(ERROR_SUCCESS), platform::MapPath(windowsPath, &path)) << windowsPath;
  return path;
}

void PutFile(const std::string& windowsPath, const std::string& content) {
  std::filesystem::path path = Mapped(windowsPath);
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string FileBytes(const std::string& windowsPath) {
  std::ifstream in(Mapped(windowsPath), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Text(const CFileSystem& fs) { return std::string(fs.GetStatusText()); }

// The status line a Windows error code adds.
std::string ErrorLine(DWORD code) {
  CStatusMessage status;
  status.AddWin32Error(code);
  return std::string(status.GetText());
}

TEST(CFileSystemTest, ExistenceTestsTellMissingFromUnreadable) {
  zbtest::ScopedTestRoot root;
  PutFile("C:\\Data\\ZB - Settings.dat", "x");
  CFileSystem fs;
  struct Case {
    const char* path;
    BOOL found;
  } cases[] = {
      {"C:\\Data\\ZB - Settings.dat", TRUE}, {"c:\\data\\*.DAT", TRUE},          {"C:\\Data\\Missing.dat", FALSE},
      {"C:\\Nowhere\\Missing.dat", FALSE},   {"\\\\noserver\\share\\x", FALSE},
  };
  for (const Case& c : cases) {
    BOOL found = -1;
    EXPECT_TRUE(fs.FileExists(c.path, found)) << c.path << ": " << Text(fs);
    EXPECT_EQ(c.found, found) << c.path;
  }
  BOOL found = -1;
  EXPECT_FALSE(fs.FileExists("C:\\Data\\bad|name", found));
  EXPECT_EQ(-1, found);
  EXPECT_EQ("Could not search for the file: C:\\Data\\bad|name" + ErrorLine(ERROR_INVALID_NAME), Text(fs));

  EXPECT_TRUE(fs.FolderExists("C:\\Data\\", found));
  EXPECT_TRUE(found);
  EXPECT_TRUE(fs.FolderExists("C:\\Data\\ZB - Settings.dat", found));  // a file of that name counts
  EXPECT_TRUE(found);
  EXPECT_TRUE(fs.FolderExists("C:\\Nowhere\\Deeper", found));
  EXPECT_FALSE(found);

  DWORD size = 0;
  EXPECT_TRUE(fs.QueryFileSize("C:\\Data\\ZB - Settings.dat", size));
  EXPECT_EQ(1u, size);
  CTime time;
  EXPECT_TRUE(fs.QueryFileTime("C:\\Data\\ZB - Settings.dat", time));
  EXPECT_FALSE(fs.QueryFileTime("C:\\Data\\Missing.dat", time));
  EXPECT_EQ("Could not locate the file 'C:\\Data\\Missing.dat'." + ErrorLine(ERROR_FILE_NOT_FOUND), Text(fs));
}

TEST(CFileSystemTest, TextFilesAreWrittenWithCrLfAndReadBackLineByLine) {
  zbtest::ScopedTestRoot root;
  std::filesystem::create_directories(Mapped("C:\\Data"));
  CFileSystem fs;
  CStringArray lines;
  lines.Add("first%$%YES");
  lines.Add("");
  lines.Add("third");
  ASSERT_TRUE(fs.WriteLines("  C:\\Data\\lines.txt  ", lines, TRUE)) << Text(fs);
  ASSERT_TRUE(fs.WriteLine("C:\\Data\\lines.txt", "fourth", FALSE));
  EXPECT_EQ("first%$%YES\r\n\r\nthird\r\nfourth\r\n", FileBytes("C:\\Data\\lines.txt"));
  // Appending to a file that does not exist creates it.
  ASSERT_TRUE(fs.WriteLine("C:\\Data\\new.log", "one", FALSE));
  EXPECT_EQ("one\r\n", FileBytes("C:\\Data\\new.log"));

  PutFile("C:\\Data\\unix.txt", "a\nb\r\nc");
  CStringArray read;
  ASSERT_TRUE(fs.ReadLines("C:\\Data\\unix.txt", read, FALSE, 0));
  ASSERT_EQ(3, read.GetSize());
  EXPECT_EQ(CString("b"), read[1]);
  EXPECT_EQ(CString("c"), read[2]);
  ASSERT_TRUE(fs.ReadLines("C:\\Data\\lines.txt", read, FALSE, 1));
  ASSERT_EQ(1, read.GetSize());
  EXPECT_EQ(CString("first%$%YES"), read[0]);
  CString text;
  ASSERT_TRUE(fs.ReadTextFile("C:\\Data\\lines.txt", text));
  EXPECT_EQ(CString("first%$%YES\n\nthird\nfourth"), text);

  EXPECT_FALSE(fs.ReadLines("C:\\Data\\none.txt", read));
  EXPECT_EQ("Could not locate or read the file 'C:\\Data\\none.txt'" + ErrorLine(ERROR_FILE_NOT_FOUND), Text(fs));
  EXPECT_FALSE(fs.WriteLines("   ", lines, TRUE));
  EXPECT_EQ("Could not write to a file, empty filename. \n" + std::string(GetSupportText()), Text(fs));
  EXPECT_FALSE(fs.WriteLines("C:\\No Folder\\x.txt", lines, TRUE));
  EXPECT_EQ("Could not write to the file 'C:\\No Folder\\x.txt'" + ErrorLine(ERROR_PATH_NOT_FOUND), Text(fs));
}

// Two writers of one log at once, as the extension's sender thread and the add-in are: each
// waits for the other's line instead of losing its own.
TEST(CFileSystemTest, LogLinesAppendedAtOnceByTwoWritersAreAllKept) {
  zbtest::ScopedTestRoot root;
  std::filesystem::create_directories(Mapped("C:\\Data"));
  constexpr int kLines = 300;
  auto writer = [](const char* name) {
    CFileSystem fs;
    for (int i = 0; i < kLines; ++i)
      fs.AppendLogLine("C:\\Data\\shared.log", CString(name) + " " + CString(std::to_string(i).c_str()), 1 << 30);
  };
  std::thread first(writer, "first"), second(writer, "second");
  first.join();
  second.join();
  std::stringstream lines(FileBytes("C:\\Data\\shared.log"));
  int next[2] = {0, 0};
  for (std::string line; std::getline(lines, line);) {
    const int who = line.rfind("first ", 0) == 0 ? 0 : 1;
    EXPECT_EQ(line, std::string(who == 0 ? "first " : "second ") + std::to_string(next[who]) + "\r");
    ++next[who];
  }
  EXPECT_EQ(next[0], kLines);
  EXPECT_EQ(next[1], kLines);
}

// Two programs appending one line each at the moment the log is due to start afresh: both
// lines are in the restarted log, whichever starts it.
TEST(CFileSystemTest, ALogStartedAfreshByOneOfTwoProgramsKeepsBothTheirLines) {
  zbtest::ScopedTestRoot root;
  std::filesystem::create_directories(Mapped("C:\\Data"));
  std::filesystem::path target;
  ASSERT_EQ(DWORD(ERROR_SUCCESS), platform::MapPath("C:\\Data\\append_log_line.exe", &target));
  std::filesystem::copy_file(zbtest::TestProgram("append_log_line"), target);
  constexpr int kRuns = 100;
  int lost = 0;
  for (int run = 0; run < kRuns; ++run) {
    PutFile("C:\\Data\\shared.log", std::string(150 * 1024, 'x'));
    const std::string go = "C:\\Data\\go" + std::to_string(run);
    PROCESS_INFORMATION writers[2] = {};
    for (int i = 0; i < 2; ++i) {
      STARTUPINFOA startup = {};
      startup.cb = sizeof(startup);
      std::string line = "\"C:\\Data\\append_log_line.exe\" \"C:\\Data\\shared.log\" writer" + std::to_string(i) + " " + go;
      ASSERT_TRUE(CreateProcessA(NULL, line.data(), NULL, NULL, FALSE, 0, NULL, NULL, &startup, &writers[i]));
    }
    for (int i = 0; i < 2; ++i)
      for (int wait = 0; wait < 1000 && !std::filesystem::exists(Mapped(go + ".writer" + std::to_string(i) + ".ready"));
           ++wait)
        ::Sleep(5);
    PutFile(go, "");
    for (const PROCESS_INFORMATION& w : writers) {
      EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(w.hProcess, 30000));
      CloseHandle(w.hProcess);
      CloseHandle(w.hThread);
    }
    std::string text = FileBytes("C:\\Data\\shared.log");
    EXPECT_EQ(text.find('x'), std::string::npos) << "run " << run;
    if (text.find("writer0\r\n") == std::string::npos || text.find("writer1\r\n") == std::string::npos) ++lost;
  }
  EXPECT_EQ(lost, 0) << "runs that lost a line, of " << kRuns;
}

TEST(CFileSystemTest, FoldersAreCreatedWithTheirParentsListedAndRemoved) {
  zbtest::ScopedTestRoot root;
  std::filesystem::create_directories(root.Path() / "unc" / "fileserv" / "Public");
  CFileSystem fs;
  ASSERT_TRUE(fs.MakeDirectory("C:\\Kelvanta\\Temp\\Deep\\")) << Text(fs);
  ASSERT_TRUE(fs.MakeDirectory("C:\\Kelvanta\\Temp\\Deep"));
  ASSERT_TRUE(fs.MakeDirectory("\\\\fileserv\\Public\\Kelvanta\\ClientFiles", TRUE)) << Text(fs);
  EXPECT_TRUE(std::filesystem::is_directory(root.Path() / "unc/fileserv/Public/Kelvanta/ClientFiles"));
  PutFile("C:\\Kelvanta\\a.txt", "a");
  PutFile("C:\\Kelvanta\\b.dat", "b");
  EXPECT_FALSE(fs.MakeDirectory("C:\\Kelvanta\\a.txt\\Sub"));
  EXPECT_EQ(0u, Text(fs).find("Could not create the directory: C:\\Kelvanta\\a.txt\\Sub\n")) << Text(fs);

  CStringArray names;
  ASSERT_TRUE(fs.ListFolderEntries("C:\\Kelvanta", names));
  ASSERT_EQ(3, names.GetSize());
  EXPECT_EQ(CString("a.txt"), names[0]);
  EXPECT_EQ(CString("Temp"), names[2]);
  ASSERT_TRUE(fs.FindFolderEntries("C:\\Kelvanta\\", names, FALSE, "*.*"));
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(CString("Temp"), names[0]);
  ASSERT_TRUE(fs.FindFolderEntries("C:\\Kelvanta", "*.dat", names, FALSE));
  ASSERT_EQ(1, names.GetSize());
  EXPECT_EQ(CString("b.dat"), names[0]);
  EXPECT_FALSE(fs.ListFolderEntries("C:\\None", names));
  EXPECT_EQ("Could not access 'C:\\None\\'." + ErrorLine(ERROR_PATH_NOT_FOUND), Text(fs));

  EXPECT_FALSE(fs.RemoveDirectory("C:\\Kelvanta\\Temp\\"));
  EXPECT_EQ("Could not remove the directory 'C:\\Kelvanta\\Temp'." + ErrorLine(ERROR_DIR_NOT_EMPTY), Text(fs));
  EXPECT_TRUE(fs.RemoveDirectory("C:\\Kelvanta\\Temp\\Deep\\"));
  EXPECT_TRUE(fs.RemoveDirectory("C:\\Kelvanta\\Temp"));
}

TEST(CFileSystemTest, MissingFilesCountAsDeleted) {
  zbtest::ScopedTestRoot root;
  PutFile("C:\\Data\\old.log", "x");
  PutFile("C:\\Data\\locked.log", "x");
  CFileSystem fs;
  EXPECT_TRUE(fs.RemoveFile("C:\\Data\\old.log"));
  BOOL found = TRUE;
  ASSERT_TRUE(fs.FileExists("C:\\Data\\old.log", found));
  EXPECT_FALSE(found);
  EXPECT_TRUE(fs.RemoveFile("C:\\Data\\old.log"));
  EXPECT_TRUE(fs.RemoveFile("C:\\No Folder\\old.log"));

  ASSERT_TRUE(fs.ChangeFileAttributes("C:\\Data\\locked.log", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(fs.RemoveFile("C:\\Data\\locked.log"));
  EXPECT_EQ("Could not delete the file: C:\\Data\\locked.log" + ErrorLine(ERROR_ACCESS_DENIED), Text(fs));

  EXPECT_TRUE(fs.RenameFile("C:\\Data\\locked.log", "C:\\Data\\renamed.log"));
  EXPECT_FALSE(fs.RenameFile("C:\\Data\\locked.log", "C:\\Data\\again.log"));
  EXPECT_EQ("Could not rename the file 'C:\\Data\\locked.log' to 'C:\\Data\\again.log'." +
                ErrorLine(ERROR_FILE_NOT_FOUND),
            Text(fs));
}

TEST(CFileSystemTest, CopyOntoAFileInUseLeavesThePendingCopy) {
  zbtest::ScopedTestRoot root;
  PutFile("C:\\Server\\ZBExt.dll", "new version");
  PutFile("C:\\Kelvanta\\ZBExt.dll", "old version");
  zbtest::StartedProgram holder("hold_file_open", "C:\\Tools\\Holder.exe", "C:\\Kelvanta\\ZBExt.dll");
  CFileSystem fs;
  BOOL ready = FALSE;
  for (int i = 0; i < 100 && !ready; ++i) {
    ASSERT_TRUE(fs.FileExists("C:\\Kelvanta\\ZBExt.dll.ready", ready));
    if (!ready) Sleep(50);
  }
  ASSERT_TRUE(ready);

  EXPECT_FALSE(fs.CopyOneFile("C:\\Server\\ZBExt.dll", "C:\\Kelvanta\\ZBExt.dll"));
  EXPECT_EQ("Could not copy the file: C:\\Server\\ZBExt.dll to: C:\\Kelvanta\\ZBExt.dll" +
                ErrorLine(ERROR_SHARING_VIOLATION),
            Text(fs));
  EXPECT_TRUE(fs.CopyOneFile("C:\\Server\\ZBExt.dll", "C:\\Kelvanta\\ZBExt.dll", FALSE, FALSE, TRUE)) << Text(fs);
  EXPECT_EQ("new version", FileBytes("C:\\Kelvanta\\ZBExt.dl_"));
  EXPECT_EQ("old version", FileBytes("C:\\Kelvanta\\ZBExt.dll"));

  // A destination that is free is copied over directly.
  EXPECT_TRUE(fs.CopyOneFile("C:\\Server\\ZBExt.dll", "C:\\Kelvanta\\KLVSZB.exe", FALSE, FALSE, TRUE));
  EXPECT_EQ("new version", FileBytes("C:\\Kelvanta\\KLVSZB.exe"));
}

TEST(CFileSystemTest, StandardFoldersEndInABackslash) {
  zbtest::ScopedTestRoot root;
  CFileSystem fs;
  ASSERT_TRUE(fs.FetchStandardFolders()) << Text(fs);
  EXPECT_EQ(CString("C:\\Program Files\\"), fs.m_strProgramFilesFolder);
  EXPECT_EQ(CString("C:\\WINDOWS\\system32\\"), fs.m_strSystemFolder);
  EXPECT_EQ(CString("C:\\WINDOWS\\"), fs.m_strWindowsFolder);
  for (const CString* folder : {&fs.m_strCommonFilesFolder, &fs.m_strCurrentFolder, &fs.m_strTempFolder}) {
    EXPECT_EQ('\\', folder->GetAt(folder->GetLength() - 1)) << *folder;
  }
  ASSERT_TRUE(fs.GetDesktopFolder()) << Text(fs);
  EXPECT_EQ('\\', fs.m_strDesktopFolder.GetAt(fs.m_strDesktopFolder.GetLength() - 1));

  CRegistryKey key;
  ASSERT_TRUE(key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", KEY_ALL_ACCESS, FALSE));
  ASSERT_TRUE(key.DeleteValue("CommonFilesDir"));
  EXPECT_FALSE(fs.FetchStandardFolders());
  EXPECT_EQ("Could not locate the path of the common files folder.\n"
            "Could not locate or open a require registry value." + ErrorLine(ERROR_FILE_NOT_FOUND),
            Text(fs));
}

TEST(CFileSystemTest, PathsDrivesAndNames) {
  zbtest::ScopedTestRoot root;
  std::filesystem::create_directories(root.Path() / "unc" / "fileserv" / "Public" / "Reports");
  platform::ConnectNetworkDrive('N', "\\\\fileserv\\Public");
  platform::MachineRoot::SetSetting("Drive.N", "4");
  struct Root {
    const char* path;
    const char* root;
    int length;
  } roots[] = {{"\\\\server\\share\\folder\\file.txt", "\\\\server\\share", 14},
               {"C:\\Data\\file.txt", "C:\\", 3},
               {"\\\\server\\share", "", -1}};
  for (const Root& r : roots) {
    int length = -1;
    EXPECT_EQ(CString(r.root), CFileSystem::GetPathRoot(r.path, length)) << r.path;
    EXPECT_EQ(r.length, length) << r.path;
  }
  CString path = "n:\\Reports\\";
  CFileSystem::ConvertToUncPath(path);
  EXPECT_EQ(CString("\\\\fileserv\\Public\\Reports"), path);
  path = "C:\\Data\\";
  CFileSystem::ConvertToUncPath(path);
  EXPECT_EQ(CString("C:\\Data"), path);

  CFileSystem fs;
  CString text;
  UINT type = 0;
  EXPECT_TRUE(fs.GetDriveDescription("N:\\", text, type));
  EXPECT_EQ(UINT(DRIVE_REMOTE), type);
  EXPECT_EQ(CString("Public on 'Fileserv'"), text);
  CStringArray drives;
  ASSERT_TRUE(fs.ListDrives(drives));
  ASSERT_GE(drives.GetSize(), 1);
  EXPECT_EQ(CString("C:\\"), drives[0]);

  CString name = " Re: <Budget> \"Q1\" / Q2? ";
  CFileSystem::MakeSafeFileName(name, "_");
  EXPECT_EQ(CString("Re_ _Budget_ _Q1_ _ Q2_"), name);
  EXPECT_EQ(CString("ZBExt.dll"), CFileSystem::GetFileNamePart("C:\\Kelvanta\\ZBExt.dll"));
  EXPECT_EQ(CString("ZBExt.dll"), CFileSystem::GetFileNamePart("ZBExt.dll"));
}

}  // namespace
