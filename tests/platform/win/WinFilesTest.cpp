// The Win32 file functions on the machine root: searches, attributes, folders, copy, move,
// delete with their Windows error codes, drives, path texts and sharing across processes, also
// with a library loaded in another process.
#include "platform/win/WinFiles.h"

#include <atomic>
#include <cmath>
#include <csignal>
#include <dlfcn.h>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <gtest/gtest.h>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

#include "platform/win/Clock.h"
#include "platform/win/FileShareLock.h"
#include "platform/win/FileSupport.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/OpenFile.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinProcesses.h"
#include "support/TestRoot.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> Find(const char* pattern, DWORD* error = nullptr) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA(pattern, &d);
  if (h == INVALID_HANDLE_VALUE) {
    if (error) *error = GetLastError();
    return names;
  }
  do names.push_back(d.cFileName);
  while (FindNextFileA(h, &d));
  if (error) *error = GetLastError();
  EXPECT_TRUE(FindClose(h));
  return names;
}

TEST(WinFiles, FindListsMatchesInNameOrderAndEndsWith18) {
  zbtest::ScopedTestRoot root;
  fs::path dir = root.Path() / "drive_c/Data";
  Write(dir / "ZB - User - Outlook - Settings.dat", "12345");
  Write(dir / "zb - User - Outlook - History.DAT", "");
  Write(dir / "Readme.txt", "");
  fs::create_directories(dir / "Sub");

  DWORD err = 0;
  EXPECT_EQ((std::vector<std::string>{"zb - User - Outlook - History.DAT", "ZB - User - Outlook - Settings.dat"}),
            Find("c:\\data\\*.dat", &err));
  EXPECT_EQ(DWORD(ERROR_NO_MORE_FILES), err);
  EXPECT_EQ((std::vector<std::string>{".", "..", "Readme.txt", "Sub", "zb - User - Outlook - History.DAT",
                                      "ZB - User - Outlook - Settings.dat"}),
            Find("C:\\Data\\*.*"));

  WIN32_FIND_DATAA d;
  HANDLE h = FindFirstFileA("C:\\DATA\\zb - user - outlook - settings.dat", &d);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_STREQ("ZB - User - Outlook - Settings.dat", d.cFileName);
  EXPECT_EQ(5u, d.nFileSizeLow);
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_ARCHIVE), d.dwFileAttributes);
  FindClose(h);
  EXPECT_FALSE(FindClose(h));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());

  // The codes that FileExists reads as "not there", and the refusal of a path out of the root.
  fs::create_directories(root.Path() / "unc/srv/share");
  struct Case { const char* pattern; DWORD error; } cases[] = {
      {"C:\\Data\\*.xyz", ERROR_FILE_NOT_FOUND},   {"C:\\Data\\Missing.txt", ERROR_FILE_NOT_FOUND},
      {"C:\\Data\\", ERROR_FILE_NOT_FOUND},        {"C:\\NoFolder\\*.*", ERROR_PATH_NOT_FOUND},
      {"\\\\nosrv\\share\\*.*", ERROR_BAD_NETPATH}, {"\\\\srv\\noshare\\*.*", ERROR_BAD_NET_NAME},
      {"C:\\..\\..\\*", ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    err = 0;
    EXPECT_TRUE(Find(c.pattern, &err).empty()) << c.pattern;
    EXPECT_EQ(c.error, err) << c.pattern;
  }
}

TEST(WinFiles, FoldersAndAttributes) {
  zbtest::ScopedTestRoot root;
  EXPECT_TRUE(CreateDirectoryA("C:\\Program Files\\Kelvanta", nullptr));
  EXPECT_FALSE(CreateDirectoryA("c:\\program files\\KELVANTA", nullptr));
  EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_FALSE(CreateDirectoryA("C:\\Missing\\Deeper", nullptr));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_DIRECTORY), GetFileAttributesA("C:\\Program Files\\Kelvanta\\"));

  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Program Files\\Kelvanta\\x.dll"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Nope\\x.dll"));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());

  Write(root.Path() / "drive_c/Program Files/Kelvanta/Sub/a.txt", "a");
  EXPECT_FALSE(RemoveDirectoryA("C:\\Program Files\\Kelvanta\\Sub"));
  EXPECT_EQ(DWORD(ERROR_DIR_NOT_EMPTY), GetLastError());
  EXPECT_FALSE(RemoveDirectoryA("C:\\Program Files\\Kelvanta\\Sub\\a.txt"));
  EXPECT_EQ(DWORD(ERROR_DIRECTORY), GetLastError());

  // Read-only is honoured even for a user whom Linux would let write.
  const char* file = "C:\\Program Files\\Kelvanta\\Sub\\A.TXT";
  ASSERT_TRUE(SetFileAttributesA(file, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), GetFileAttributesA(file));
  EXPECT_FALSE(DeleteFileA(file));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  platform::OpenFile f;
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED),
            f.Open(file, platform::FileShareLock::kWrite, 0, platform::OpenFile::kOpenExisting));
  EXPECT_EQ(DWORD(ERROR_SUCCESS), f.Open(file, platform::FileShareLock::kRead, platform::FileShareLock::kRead,
                                         platform::OpenFile::kOpenExisting));
  f.Close();
  // As on Windows, attributes are set also while the file is held without sharing.
  ASSERT_EQ(DWORD(ERROR_SUCCESS), f.Open(file, platform::FileShareLock::kRead, 0, platform::OpenFile::kOpenExisting));
  ASSERT_TRUE(SetFileAttributesA(file, FILE_ATTRIBUTE_TEMPORARY));
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_TEMPORARY), GetFileAttributesA(file));
  f.Close();
  ASSERT_TRUE(SetFileAttributesA(file, FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(DWORD(FILE_ATTRIBUTE_NORMAL), GetFileAttributesA(file));
  EXPECT_TRUE(DeleteFileA(file));
  EXPECT_FALSE(DeleteFileA(file));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_TRUE(RemoveDirectoryA("C:\\Program Files\\Kelvanta\\Sub"));
  EXPECT_FALSE(RemoveDirectoryA("C:\\Program Files\\Kelvanta\\Sub"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
}

TEST(WinFiles, CopyKeepsTimeAndAttributesAndRefusesWhatItMust) {
  zbtest::ScopedTestRoot root;
  fs::path src = root.Path() / "unc/Server/Share/ClientFiles/ZBExt.dll";
  Write(src, "new version");
  auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(src, old_time);
  fs::create_directories(root.Path() / "drive_c/Kelvanta");

  ASSERT_TRUE(CopyFileA("\\\\server\\share\\clientfiles\\zbext.dll", "C:\\Kelvanta\\ZBExt.dll", FALSE));
  fs::path dst = root.Path() / "drive_c/Kelvanta/ZBExt.dll";
  EXPECT_EQ("new version", Read(dst));
  EXPECT_EQ(old_time, fs::last_write_time(dst));

  Write(src, "newer");
  EXPECT_FALSE(CopyFileA("\\\\server\\share\\clientfiles\\zbext.dll", "C:\\Kelvanta\\ZBExt.dll", TRUE));
  EXPECT_EQ(DWORD(ERROR_FILE_EXISTS), GetLastError());
  EXPECT_EQ("new version", Read(dst));

  struct Case { const char* from; const char* to; DWORD error; } cases[] = {
      {"C:\\Kelvanta\\Missing.dll", "C:\\Kelvanta\\x.dll", ERROR_FILE_NOT_FOUND},
      {"C:\\NoDir\\a.dll", "C:\\Kelvanta\\x.dll", ERROR_PATH_NOT_FOUND},
      {"C:\\Kelvanta\\ZBExt.dll", "C:\\NoDir\\x.dll", ERROR_PATH_NOT_FOUND},
      {"C:\\Kelvanta", "C:\\x.dll", ERROR_ACCESS_DENIED},
      {"\\\\nosuch\\share\\a.dll", "C:\\x.dll", ERROR_BAD_NETPATH},
      {"C:\\Kelvanta\\ZBExt.dll", "C:\\Kelvanta\\zbext.DLL", ERROR_SHARING_VIOLATION},  // onto itself
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(CopyFileA(c.from, c.to, FALSE)) << c.from;
    EXPECT_EQ(c.error, GetLastError()) << c.from << " -> " << c.to;
  }
  ASSERT_TRUE(SetFileAttributesA("C:\\Kelvanta\\ZBExt.dll", FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(CopyFileA("\\\\server\\share\\clientfiles\\zbext.dll", "C:\\Kelvanta\\ZBExt.dll", FALSE));
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
}

TEST(WinFiles, MoveRenamesReplacesAndReportsCollisions) {
  zbtest::ScopedTestRoot root;
  fs::path dir = root.Path() / "drive_c/Kelvanta";
  Write(dir / "KLVSZB.ex_", "pending");
  Write(dir / "KLVSZB.exe", "running");
  EXPECT_FALSE(MoveFileA("C:\\Kelvanta\\KLVSZB.ex_", "C:\\Kelvanta\\KLVSZB.exe"));
  EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
  ASSERT_TRUE(MoveFileExA("C:\\Kelvanta\\KLVSZB.ex_", "C:\\Kelvanta\\klvszb.exe", MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ("pending", Read(dir / "KLVSZB.exe"));  // the existing entry is replaced, its case kept
  EXPECT_FALSE(fs::exists(dir / "KLVSZB.ex_"));

  ASSERT_TRUE(MoveFileA("C:\\Kelvanta\\KLVSZB.exe", "C:\\Kelvanta\\Klvszb.EXE"));  // case-only rename
  EXPECT_TRUE(fs::exists(dir / "Klvszb.EXE"));
  ASSERT_TRUE(MoveFileA("C:\\Kelvanta", "C:\\Moved"));
  EXPECT_TRUE(fs::exists(root.Path() / "drive_c/Moved/Klvszb.EXE"));
  EXPECT_FALSE(MoveFileA("C:\\Moved\\none", "C:\\Moved\\x"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());
  EXPECT_FALSE(MoveFileA("C:\\Moved\\Klvszb.EXE", "C:\\NoDir\\x"));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
}

TEST(WinFiles, PathTextsAndBufferSizes) {
  zbtest::ScopedTestRoot root;
  char buf[MAX_PATH];
  EXPECT_EQ(10u, GetWindowsDirectoryA(buf, MAX_PATH));
  EXPECT_STREQ("C:\\WINDOWS", buf);
  EXPECT_EQ(19u, GetSystemDirectoryA(buf, MAX_PATH));
  EXPECT_STREQ("C:\\WINDOWS\\system32", buf);
  EXPECT_EQ(11u, GetWindowsDirectoryA(buf, 5));  // too small: the size needed, zero included

  DWORD n = GetTempPathA(MAX_PATH, buf);
  EXPECT_STREQ("C:\\Documents and Settings\\User\\Local Settings\\Temp\\", buf);
  EXPECT_EQ(std::strlen(buf), n);
  EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(buf));  // the seeded root has it

  ASSERT_TRUE(SetCurrentDirectoryA("C:\\WINDOWS"));
  EXPECT_EQ(10u, GetCurrentDirectoryA(MAX_PATH, buf));
  LPSTR part = nullptr;
  EXPECT_EQ(21u, GetFullPathNameA("system32\\..\\Temp\\x.log", MAX_PATH, buf, &part));
  EXPECT_STREQ("C:\\WINDOWS\\Temp\\x.log", buf);
  EXPECT_STREQ("x.log", part);
  EXPECT_FALSE(SetCurrentDirectoryA("C:\\WINDOWS\\none"));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());

  EXPECT_EQ(0u, GetShortPathNameA("C:\\Program Files\\Kelvanta\\KLVSZB.exe", buf, MAX_PATH));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
  EXPECT_EQ(16u, GetShortPathNameA("C:\\Program Files", buf, MAX_PATH));
  EXPECT_STREQ("C:\\Program Files", buf);
}

TEST(WinFiles, DrivesFromFoldersAndSettings) {
  zbtest::ScopedTestRoot root;
  platform::MachineRoot::SetSetting("Drive.D", "5");
  platform::MachineRoot::SetSetting("Drive.C.Label", "SYSTEM");
  fs::create_directories(root.Path() / "drive_e");
  fs::create_directories(root.Path() / "unc/srv/share");

  char buf[100];
  DWORD n = GetLogicalDriveStringsA(sizeof buf, buf);
  ASSERT_EQ(12u, n);
  EXPECT_EQ(std::string("C:\\\0D:\\\0E:\\\0", 12), std::string(buf, n));
  EXPECT_EQ(13u, GetLogicalDriveStringsA(4, buf));

  EXPECT_EQ(UINT(DRIVE_FIXED), GetDriveTypeA("C:\\"));
  EXPECT_EQ(UINT(DRIVE_CDROM), GetDriveTypeA("d:"));
  EXPECT_EQ(UINT(DRIVE_NO_ROOT_DIR), GetDriveTypeA("Q:\\"));
  EXPECT_EQ(UINT(DRIVE_REMOTE), GetDriveTypeA("\\\\SRV\\share\\"));
  EXPECT_EQ(UINT(DRIVE_NO_ROOT_DIR), GetDriveTypeA("C:\\WINDOWS\\"));

  char label[MAX_PATH], fsname[MAX_PATH];
  DWORD serial = 0, maxlen = 0, flags = 0;
  ASSERT_TRUE(GetVolumeInformationA("C:\\", label, MAX_PATH, &serial, &maxlen, &flags, fsname, MAX_PATH));
  EXPECT_STREQ("SYSTEM", label);
  EXPECT_STREQ("NTFS", fsname);
  EXPECT_EQ(255u, maxlen);
  EXPECT_FALSE(GetVolumeInformationA("D:\\", label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(DWORD(ERROR_NOT_READY), GetLastError());  // a CD drive without a disc
  EXPECT_FALSE(GetVolumeInformationA("Q:\\", label, MAX_PATH, nullptr, nullptr, nullptr, nullptr, 0));
  EXPECT_EQ(DWORD(ERROR_PATH_NOT_FOUND), GetLastError());
}

// A child process that holds a file open for writing, or with `load` loaded as a library,
// until its input closes.
class Holder {
 public:
  explicit Holder(const std::string& windows_path, bool load = false) {
    int in[2], out[2];
    EXPECT_EQ(0, ::pipe(in));
    EXPECT_EQ(0, ::pipe(out));
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    posix_spawn_file_actions_addclose(&fa, in[1]);
    posix_spawn_file_actions_addclose(&fa, out[0]);
    std::string prog = zbtest::TestProgram("hold_file");
    std::string mode = "--load";
    char* argv[] = {prog.data(), load ? mode.data() : const_cast<char*>(windows_path.c_str()),
                    load ? const_cast<char*>(windows_path.c_str()) : nullptr, nullptr};
    EXPECT_EQ(0, posix_spawn(&pid_, prog.c_str(), &fa, nullptr, argv, environ));
    posix_spawn_file_actions_destroy(&fa);
    ::close(in[0]);
    ::close(out[1]);
    stdin_ = in[1];
    char line[64] = {};
    ssize_t got = ::read(out[0], line, sizeof line - 1);  // the child answers within its 20 s bound
    ::close(out[0]);
    ready_ = got > 0 && std::strncmp(line, "ready", 5) == 0;
  }
  ~Holder() { Stop(false); }
  bool ready() const { return ready_; }
  void Stop(bool kill) {
    if (pid_ <= 0) return;
    if (kill) ::kill(pid_, SIGKILL);
    ::close(stdin_);
    int status;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  bool ready_ = false;
};

TEST(WinFiles, FileHeldByAnotherProcessGivesSharingViolation) {
  zbtest::ScopedTestRoot root;
  Write(root.Path() / "drive_c/Kelvanta/ZBExt.dll", "loaded");
  Write(root.Path() / "drive_c/Update/ZBExt.dll", "update");
  {
    Holder holder("C:\\Kelvanta\\ZBExt.dll");
    ASSERT_TRUE(holder.ready());
    EXPECT_FALSE(CopyFileA("C:\\Update\\ZBExt.dll", "C:\\KELVANTA\\zbext.dll", FALSE));
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(CopyFileA("C:\\Kelvanta\\ZBExt.dll", "C:\\Update\\copy.dll", FALSE));
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(DeleteFileA("C:\\Kelvanta\\ZBExt.dll"));
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    EXPECT_FALSE(MoveFileA("C:\\Kelvanta\\ZBExt.dll", "C:\\Kelvanta\\old.dll"));
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION), GetLastError());
    platform::OpenFile f;
    EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION),
              f.Open("C:\\Kelvanta\\ZBExt.dll", platform::FileShareLock::kWrite, 0, platform::OpenFile::kCreateAlways));
    EXPECT_EQ("loaded", Read(root.Path() / "drive_c/Kelvanta/ZBExt.dll"));  // not truncated
    // The pending copy beside it is free.
    EXPECT_TRUE(CopyFileA("C:\\Update\\ZBExt.dll", "C:\\Kelvanta\\ZBExt.dl_", FALSE));
    holder.Stop(false);
    EXPECT_TRUE(CopyFileA("C:\\Update\\ZBExt.dll", "C:\\Kelvanta\\ZBExt.dll", FALSE));
  }
  {
    // A holder that dies releases its lock.
    Holder holder("C:\\Kelvanta\\ZBExt.dll");
    ASSERT_TRUE(holder.ready());
    EXPECT_FALSE(DeleteFileA("C:\\Kelvanta\\ZBExt.dll"));
    holder.Stop(true);
    EXPECT_TRUE(DeleteFileA("C:\\Kelvanta\\ZBExt.dll"));
  }
}

// A library loaded anywhere in the machine, as Windows keeps its image: it may be read, copied
// from and renamed (the way to replace a library in use), never written, truncated, replaced or
// deleted while it is loaded; once it is freed, or its holder dies, it is a plain file again.
TEST(WinFiles, ALoadedLibrarysFileIsReadAndRenamedButNeverWrittenOrReplaced) {
  zbtest::ScopedTestRoot root;
  Dl_info info{};
  double (*cosine)(double) = &std::cos;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
  const fs::path lib = root.Path() / "drive_c/Kelvanta/ZBExt.dll";
  fs::create_directories(lib.parent_path());
  fs::copy_file(info.dli_fname, lib);
  const std::string bytes = Read(lib);
  Write(root.Path() / "drive_c/Update/ZBExt.dll", "update");
  const char* kLib = "C:\\Kelvanta\\ZBExt.dll";
  const char* kUpdate = "C:\\Update\\ZBExt.dll";

  for (bool other_process : {true, false}) {
    SCOPED_TRACE(other_process ? "loaded by another process" : "loaded by this process");
    std::unique_ptr<Holder> holder;
    HMODULE module = nullptr;
    if (other_process) {
      holder = std::make_unique<Holder>(kLib, true);
      ASSERT_TRUE(holder->ready());
    } else {
      module = LoadLibraryA(kLib);
      ASSERT_NE(module, nullptr) << GetLastError();
    }
    struct Refused {
      const char* what;
      std::function<bool()> attempt;
      DWORD error;
    } refused[] = {
        {"copy over it", [&] { return CopyFileA(kUpdate, kLib, FALSE) != FALSE; }, ERROR_SHARING_VIOLATION},
        {"open it for writing",
         [&] {
           HANDLE h = CreateFileA(kLib, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
           if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
           return h != INVALID_HANDLE_VALUE;
         },
         ERROR_SHARING_VIOLATION},
        {"truncate it",
         [&] {
           HANDLE h = CreateFileA(kLib, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
           if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
           return h != INVALID_HANDLE_VALUE;
         },
         ERROR_SHARING_VIOLATION},
        {"delete it", [&] { return DeleteFileA(kLib) != FALSE; }, ERROR_ACCESS_DENIED},
        {"rename another file over it",
         [&] { return MoveFileExA(kUpdate, kLib, MOVEFILE_REPLACE_EXISTING) != FALSE; }, ERROR_ACCESS_DENIED},
    };
    for (const Refused& r : refused) {
      SetLastError(0);
      EXPECT_FALSE(r.attempt()) << r.what;
      EXPECT_EQ(r.error, GetLastError()) << r.what;
    }
    EXPECT_EQ(bytes, Read(lib));
    EXPECT_EQ("update", Read(root.Path() / "drive_c/Update/ZBExt.dll"));

    // Reading and copying from it are allowed.
    HANDLE h = CreateFileA(kLib, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    ASSERT_TRUE(CopyFileA(kLib, "C:\\Kelvanta\\Copy.dll", FALSE)) << GetLastError();
    EXPECT_EQ(bytes, Read(root.Path() / "drive_c/Kelvanta/Copy.dll"));

    // Renamed, it stays loaded; the new file takes its name and is free.
    ASSERT_TRUE(MoveFileA(kLib, "C:\\Kelvanta\\ZBExt.old")) << GetLastError();
    ASSERT_TRUE(CopyFileA(kUpdate, kLib, FALSE)) << GetLastError();
    EXPECT_TRUE(DeleteFileA(kLib));
    EXPECT_FALSE(DeleteFileA("C:\\Kelvanta\\ZBExt.old"));
    EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
    if (module) {
      EXPECT_DOUBLE_EQ(reinterpret_cast<double (*)(double)>(GetProcAddress(module, "cos"))(0.0), 1.0);
    }
    ASSERT_TRUE(MoveFileA("C:\\Kelvanta\\ZBExt.old", kLib));

    if (module) {
      ASSERT_TRUE(FreeLibrary(module));
    } else {
      holder->Stop(/*kill=*/true);
    }
    // Freed, or its holder gone: a plain file again.
    EXPECT_TRUE(CopyFileA(kLib, "C:\\Kelvanta\\Spare.dll", FALSE));
    EXPECT_TRUE(MoveFileExA("C:\\Kelvanta\\Spare.dll", kLib, MOVEFILE_REPLACE_EXISTING)) << GetLastError();
  }
}

TEST(WinFiles, ShareModesWithinOneProcess) {
  zbtest::ScopedTestRoot root;
  Write(root.Path() / "drive_c/log.txt", "x");
  using L = platform::FileShareLock;
  platform::OpenFile reader, writer, other;
  ASSERT_EQ(0u, reader.Open("C:\\log.txt", L::kRead, L::kRead | L::kWrite, platform::OpenFile::kOpenExisting));
  EXPECT_EQ(0u, writer.Open("C:\\log.txt", L::kWrite, L::kRead | L::kWrite, platform::OpenFile::kOpenExisting));
  // A reader that does not share writing clashes with the writer already there.
  EXPECT_EQ(DWORD(ERROR_SHARING_VIOLATION),
            other.Open("C:\\log.txt", L::kRead, L::kRead, platform::OpenFile::kOpenExisting));
  writer.Close();
  EXPECT_EQ(0u, other.Open("C:\\log.txt", L::kRead, L::kRead, platform::OpenFile::kOpenExisting));
}

}  // namespace

namespace {

TEST(WinFiles, FileHandlesReadWriteAndReportTheirCodes) {
  zbtest::ScopedTestRoot root;
  HANDLE h = CreateFileA("C:\\f.bin", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello", 5, &n, nullptr));
  EXPECT_EQ(5u, n);
  char buf[8];
  EXPECT_FALSE(ReadFile(h, buf, 5, &n, nullptr));  // opened for writing only
  EXPECT_EQ(DWORD(ERROR_ACCESS_DENIED), GetLastError());
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(DWORD(ERROR_INVALID_HANDLE), GetLastError());

  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA("C:\\F.BIN", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  EXPECT_EQ(DWORD(ERROR_FILE_EXISTS), GetLastError());
  EXPECT_EQ(INVALID_HANDLE_VALUE, CreateFileA("C:\\none.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  EXPECT_EQ(DWORD(ERROR_FILE_NOT_FOUND), GetLastError());

  h = CreateFileA("C:\\F.BIN", GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(DWORD(ERROR_ALREADY_EXISTS), GetLastError());
  EXPECT_EQ(5u, GetFileSize(h, nullptr));
  EXPECT_EQ(1u, SetFilePointer(h, 1, nullptr, FILE_BEGIN));
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(std::string("ello"), std::string(buf, n));
  EXPECT_EQ(INVALID_SET_FILE_POINTER, SetFilePointer(h, -10, nullptr, FILE_CURRENT));
  EXPECT_EQ(DWORD(ERROR_NEGATIVE_SEEK), GetLastError());
  FILETIME past = platform::ToFileTime(946684800, 0);  // 2000-01-01
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &past));
  FILETIME got;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &got));
  EXPECT_EQ(past.dwLowDateTime, got.dwLowDateTime);
  EXPECT_EQ(past.dwHighDateTime, got.dwHighDateTime);
  EXPECT_TRUE(CloseHandle(h));
}

// A lock is kept by the file's number, which the file system hands to a new file as soon as the
// old one is gone: a file made while another is being deleted must never find the deleter's lock.
TEST(WinFiles, AFileMadeWhileAnotherIsDeletedIsNeverFoundInUse) {
  zbtest::ScopedTestRoot root;
  constexpr int kRounds = 3000;
  std::atomic<int> refused{0};
  auto churn = [&](char tag) {
    for (int i = 0; i < kRounds; ++i) {
      const std::string name = std::string("C:\\") + tag + std::to_string(i % 7) + ".tmp";
      HANDLE h = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        ++refused;
        continue;
      }
      CloseHandle(h);
      if (!DeleteFileA(name.c_str())) ++refused;
    }
  };
  std::thread other(churn, 'a');
  churn('b');
  other.join();
  EXPECT_EQ(0, refused.load());
}

// A program on a virtual clock finds its own time on what it wrote, by handle and by search;
// what it only reads keeps the time it had.
TEST(WinFiles, WritesOnAVirtualClockCarryItsTime) {
  zbtest::ScopedTestRoot root;
  Write(root.Path() / "drive_c" / "old.txt", "old");
  const int64_t virtualSeconds = 1893456000;  // 2030-01-01
  platform::Clock::MakeVirtual(virtualSeconds * 1000000);
  struct Restore {
    ~Restore() { platform::Clock::MakeReal(); }
  } restore;
  auto seconds = [](const FILETIME& t) {
    return int64_t((uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10000000) - 11644473600LL;
  };
  auto found = [&](const char* path) {
    WIN32_FIND_DATAA d;
    HANDLE h = FindFirstFileA(path, &d);
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    FindClose(h);
    return seconds(d.ftLastWriteTime);
  };

  HANDLE h = CreateFileA("C:\\log.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  EXPECT_EQ(found("C:\\log.txt"), virtualSeconds);  // made
  platform::Clock::Advance(3600 * 1000);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "line", 4, &n, nullptr));
  FILETIME written;
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &written));
  EXPECT_EQ(seconds(written), virtualSeconds + 3600);
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_EQ(found("C:\\log.txt"), virtualSeconds + 3600);

  h = CreateFileA("C:\\old.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, h);
  char buf[8];
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  ASSERT_TRUE(CloseHandle(h));
  EXPECT_LT(found("C:\\old.txt"), virtualSeconds);
}

}  // namespace
