#include <gtest/gtest.h>

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinThreads.h"
#include "support/TestRoot.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const char* kInstalled = "C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZB.exe";

// Copies the helper program to a Windows path of the root, as an install step would.
void Install(const char* windows_path) {
  fs::path target;
  ASSERT_EQ(platform::MapPath(windows_path, &target), ERROR_SUCCESS);
  fs::create_directories(target.parent_path());
  fs::copy_file(zbtest::TestProgram("proc_child"), target, fs::copy_options::overwrite_existing);
}

PROCESS_INFORMATION Start(std::string line, const char* folder = nullptr) {
  STARTUPINFOA si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = 0;
  PROCESS_INFORMATION pi{};
  EXPECT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS, nullptr, folder,
                             &si, &pi))
      << line << " error " << GetLastError();
  return pi;
}

bool Listed(DWORD pid) {
  for (const platform::ProcessEntry& p : platform::ListProcesses())
    if (p.pid == pid) return true;
  return false;
}

std::vector<std::string> ReadLines(const char* windows_path) {
  fs::path file;
  platform::MapPath(windows_path, &file);
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Process, StartsTheProgramAtAMappedPathWithItsCommandLine) {
  zbtest::ScopedTestRoot root;
  Install(kInstalled);
  std::string line = std::string("\"") + kInstalled + "\" report C:\\TEMP\\out.txt \"two words\" a\\\"b";
  PROCESS_INFORMATION pi = Start(line, "C:\\Program Files\\Kelvanta");
  ASSERT_NE(pi.hProcess, nullptr);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 1;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  EXPECT_TRUE(CloseHandle(pi.hThread));

  std::vector<std::string> report = ReadLines("C:\\TEMP\\out.txt");
  ASSERT_EQ(report.size(), 5u);
  EXPECT_EQ(report[0], line);
  EXPECT_EQ(report[1], kInstalled);
  EXPECT_EQ(report[2], "C:\\Program Files\\Kelvanta");
  EXPECT_EQ(fs::path(report[3]), root.Path());
  EXPECT_EQ(report[4], std::string("[") + kInstalled + "][report][C:\\TEMP\\out.txt][two words][a\"b]");

  // With an application name the command line is passed as it stands, its first token as argv[0].
  std::string short_line = "KLVSZB report C:\\TEMP\\out2.txt";
  STARTUPINFOA si{};
  PROCESS_INFORMATION by_name{};
  ASSERT_TRUE(CreateProcessA(kInstalled, short_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                             &by_name));
  ASSERT_EQ(WaitForSingleObject(by_name.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(by_name.hProcess);
  CloseHandle(by_name.hThread);
  report = ReadLines("C:\\TEMP\\out2.txt");
  ASSERT_EQ(report.size(), 5u);
  EXPECT_EQ(report[0], short_line);
  EXPECT_EQ(report[1], kInstalled);
  EXPECT_EQ(report[4], "[KLVSZB][report][C:\\TEMP\\out2.txt]");

  std::vector<platform::ProgramStart> journal = platform::StartedPrograms();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].pid, pi.dwProcessId);
  EXPECT_EQ(journal[0].command_line, line);
  EXPECT_EQ(journal[0].creation_flags, static_cast<DWORD>(NORMAL_PRIORITY_CLASS));
  EXPECT_EQ(journal[0].show, 0);
  EXPECT_EQ(journal[0].current_directory, "C:\\Program Files\\Kelvanta");
}

TEST(Process, AProgramStartedOutsideCreateProcessTakesItsPathFromArgv) {
  zbtest::ScopedTestRoot root;
  fs::path link;
  ASSERT_EQ(platform::MapPath("C:\\Tools\\Probe.exe", &link), ERROR_SUCCESS);
  fs::create_directories(link.parent_path());
  fs::create_symlink(zbtest::TestProgram("proc_child"), link);
  std::string program = link.string(), mode = "report", out = "C:\\TEMP\\probe.txt";
  std::vector<char*> argv = {program.data(), mode.data(), out.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  std::vector<std::string> report = ReadLines("C:\\TEMP\\probe.txt");
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[0], "C:\\Tools\\Probe.exe report C:\\TEMP\\probe.txt");
  EXPECT_EQ(report[1], "C:\\Tools\\Probe.exe");
}

TEST(Process, UnquotedPathsAreTriedAtEachBlankAndFailuresCarryTheirCode) {
  zbtest::ScopedTestRoot root;
  Install(kInstalled);
  // Unquoted: "C:\Program" is tried first and, while it does not exist, the full path runs.
  PROCESS_INFORMATION pi = Start(std::string(kInstalled) + " exit 3");
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  EXPECT_EQ(code, 3u);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);

  fs::path text;
  platform::MapPath("C:\\TEMP\\readme.txt", &text);
  std::ofstream(text) << "not a program";
  struct Case {
    const char* line;
    const char* folder;
    DWORD error;
  } cases[] = {
      {"C:\\Nowhere\\missing.exe", nullptr, ERROR_PATH_NOT_FOUND},
      {"missing.exe arg", nullptr, ERROR_FILE_NOT_FOUND},
      {"C:\\TEMP\\readme.txt", nullptr, ERROR_BAD_EXE_FORMAT},
      {"\"C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZB.exe\"", "C:\\No Such Folder", 267},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    STARTUPINFOA si{};
    PROCESS_INFORMATION none{};
    EXPECT_FALSE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, c.folder, &si, &none));
    EXPECT_EQ(GetLastError(), c.error) << c.line;
  }
  // Failed starts are in the journal too, with their code.
  std::vector<platform::ProgramStart> journal = platform::StartedPrograms();
  ASSERT_EQ(journal.size(), 5u);
  EXPECT_EQ(journal[1].pid, 0u);
  EXPECT_EQ(journal[1].error, static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST(Process, TheSystemsNotepadRunsAndIsJournalled) {
  zbtest::ScopedTestRoot root;
  PROCESS_INFORMATION pi = Start("Notepad.exe C:\\TEMP\\ZB Examine.txt");
  ASSERT_NE(pi.hProcess, nullptr);
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  ASSERT_EQ(platform::StartedPrograms().size(), 1u);
  EXPECT_EQ(platform::StartedPrograms()[0].command_line, "Notepad.exe C:\\TEMP\\ZB Examine.txt");

  // Nobody asked for its exit code, yet it does not stay a zombie once the next program starts.
  PROCESS_INFORMATION next = Start("notepad");
  EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pi.dwProcessId)));
  WaitForSingleObject(next.hProcess, 20000);
  CloseHandle(next.hProcess);
  CloseHandle(next.hThread);

  // A bare name is looked for in the current directory before the system folder.
  fs::path planted;
  ASSERT_EQ(platform::MapPath("C:\\TEMP\\notepad.exe", &planted), ERROR_SUCCESS);
  std::ofstream(planted) << "planted";
  ASSERT_EQ(platform::ChangeCurrentDirectory("C:\\TEMP"), static_cast<DWORD>(ERROR_SUCCESS));
  std::string bare = "Notepad.exe report.txt";
  STARTUPINFOA si{};
  PROCESS_INFORMATION none{};
  EXPECT_FALSE(CreateProcessA(nullptr, bare.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &none));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  next = Start("C:\\WINDOWS\\system32\\notepad.exe report.txt");
  EXPECT_NE(next.hProcess, nullptr);
  WaitForSingleObject(next.hProcess, 20000);
  CloseHandle(next.hProcess);
  CloseHandle(next.hThread);
}

// What the system does through PSAPI: the image paths of every process it can open.
std::vector<std::string> PsapiImagePaths(HMODULE psapi) {
  using EnumProcessesFn = BOOL (*)(DWORD*, DWORD, DWORD*);
  using EnumModulesFn = BOOL (*)(HANDLE, HMODULE*, DWORD, DWORD*);
  using FileNameFn = DWORD (*)(HANDLE, HMODULE, LPSTR, DWORD);
  auto enum_processes = reinterpret_cast<EnumProcessesFn>(GetProcAddress(psapi, "EnumProcesses"));
  auto enum_modules = reinterpret_cast<EnumModulesFn>(GetProcAddress(psapi, "EnumProcessModules"));
  auto file_name = reinterpret_cast<FileNameFn>(GetProcAddress(psapi, "GetModuleFileNameExA"));
  std::vector<std::string> paths;
  if (!enum_processes || !enum_modules || !file_name) return paths;
  DWORD ids[1024], bytes = 0;
  if (!enum_processes(ids, sizeof ids, &bytes)) return paths;
  for (DWORD i = 0; i < bytes / sizeof(DWORD); ++i) {
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ids[i]);
    if (!process) continue;
    HMODULE module = nullptr;
    DWORD needed = 0;
    char path[MAX_PATH] = {};
    if (enum_modules(process, &module, sizeof module, &needed) && file_name(process, module, path, MAX_PATH))
      paths.push_back(path);
    CloseHandle(process);
  }
  return paths;
}

TEST(Process, ListShowsALiveChildAndDropsItOnceKilled) {
  zbtest::ScopedTestRoot root;
  Install(kInstalled);
  platform::RegisterThisProcess("C:\\Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE");
  PROCESS_INFORMATION pi = Start(std::string("\"") + kInstalled + "\" sleep 30000");
  ASSERT_NE(pi.hProcess, nullptr);
  EXPECT_TRUE(Listed(pi.dwProcessId));
  EXPECT_TRUE(Listed(GetCurrentProcessId()));

  HMODULE psapi = LoadLibraryA("C:\\WINDOWS\\system32\\PSAPI.DLL");
  ASSERT_NE(psapi, nullptr);
  std::vector<std::string> paths = PsapiImagePaths(psapi);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), kInstalled), 1) << paths.size();
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "C:\\Program Files\\Microsoft Office\\OFFICE11\\OUTLOOK.EXE"), 1);

  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // SIGKILL from outside: the zombie left behind (not reaped yet) is not listed.
  ASSERT_EQ(::kill(static_cast<pid_t>(pi.dwProcessId), SIGKILL), 0);
  ASSERT_EQ(WaitForSingleObject(pi.hProcess, 20000), WAIT_OBJECT_0);
  EXPECT_FALSE(Listed(pi.dwProcessId));
  paths = PsapiImagePaths(psapi);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), kInstalled), 0);
  EXPECT_EQ(OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, pi.dwProcessId), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  ASSERT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 128u + SIGKILL);
  CloseHandle(pi.hProcess);
  CloseHandle(pi.hThread);
  FreeLibrary(psapi);
}

TEST(Process, TerminateAndExitProcessReportTheirCodes) {
  zbtest::ScopedTestRoot root;
  Install(kInstalled);
  PROCESS_INFORMATION sleeper = Start(std::string("\"") + kInstalled + "\" sleep 30000");
  HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, sleeper.dwProcessId);
  ASSERT_NE(opened, nullptr);
  EXPECT_FALSE(TerminateProcess(opened, 1));  // opened without PROCESS_TERMINATE
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  ASSERT_TRUE(TerminateProcess(sleeper.hProcess, 42));
  ASSERT_EQ(WaitForSingleObject(opened, 20000), WAIT_OBJECT_0);
  DWORD code = 0;
  // The handle from OpenProcess is not the parent's, yet it sees the recorded code.
  ASSERT_TRUE(GetExitCodeProcess(opened, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_FALSE(TerminateProcess(sleeper.hProcess, 1));  // already ended
  for (HANDLE h : {opened, sleeper.hProcess, sleeper.hThread}) CloseHandle(h);

  // Through ExitProcess, and from a thread that outlives the first: the code the process ends with.
  for (const auto& [mode, want] : {std::pair<const char*, DWORD>{"exit 7", 7}, {"linger 9", 9}}) {
    PROCESS_INFORMATION ended = Start(std::string("\"") + kInstalled + "\" " + mode);
    ASSERT_EQ(WaitForSingleObject(ended.hProcess, 20000), WAIT_OBJECT_0) << mode;
    ASSERT_TRUE(GetExitCodeProcess(ended.hProcess, &code)) << mode;
    EXPECT_EQ(code, want) << mode;
    CloseHandle(ended.hProcess);
    CloseHandle(ended.hThread);
  }
}

TEST(Modules, SystemLibrariesLoadFromTheSystemFolderAndObeyTheSwitches) {
  zbtest::ScopedTestRoot root;
  HMODULE psapi = LoadLibraryA("C:\\WINDOWS\\system32\\PSAPI.DLL");
  ASSERT_NE(psapi, nullptr);
  EXPECT_EQ(LoadLibraryA("psapi"), psapi);  // already loaded: the same module
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(psapi, path, sizeof path), 0u);
  EXPECT_STREQ(path, "C:\\WINDOWS\\system32\\PSAPI.DLL");
  HMODULE vdm = LoadLibraryA("C:\\WINDOWS\\system32\\VDMDBG.DLL");
  ASSERT_NE(vdm, nullptr);
  EXPECT_NE(GetProcAddress(vdm, "VDMEnumTaskWOWEx"), nullptr);
  EXPECT_EQ(GetProcAddress(vdm, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(vdm);
  FreeLibrary(psapi);
  FreeLibrary(psapi);

  platform::SetExportMissing("PSAPI.DLL", "EnumProcessModules", true);
  psapi = LoadLibraryA("C:\\WINDOWS\\system32\\PSAPI.DLL");
  ASSERT_NE(psapi, nullptr);
  EXPECT_NE(GetProcAddress(psapi, "EnumProcesses"), nullptr);
  EXPECT_EQ(GetProcAddress(psapi, "EnumProcessModules"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  FreeLibrary(psapi);

  platform::SetModuleMissing("psapi.dll", true);
  EXPECT_EQ(LoadLibraryA("C:\\WINDOWS\\system32\\PSAPI.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
  platform::SetModuleMissing("PSAPI.DLL", false);

  // A file planted in the program's folder answers a bare name before the system folder
  // does; the full path still reaches the system's library.
  platform::RegisterThisProcess("C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZB.exe");
  fs::path planted;
  ASSERT_EQ(platform::MapPath("C:\\Program Files\\Kelvanta\\Zorbel\\PSAPI.DLL", &planted), ERROR_SUCCESS);
  fs::create_directories(planted.parent_path());
  std::ofstream(planted) << "planted";
  EXPECT_EQ(LoadLibraryA("PSAPI.DLL"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
  psapi = LoadLibraryA("C:\\WINDOWS\\system32\\PSAPI.DLL");
  EXPECT_NE(psapi, nullptr);
  FreeLibrary(psapi);
}

TEST(Modules, SharedObjectsLoadThroughDlopenUnderTheirWindowsPath) {
  zbtest::ScopedTestRoot root;
  Dl_info info{};
  double (*cosine)(double) = &std::cos;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
  fs::path library;
  ASSERT_EQ(platform::MapPath("C:\\Libraries\\MathLib.dll", &library), ERROR_SUCCESS);
  fs::create_directories(library.parent_path());
  fs::copy_file(info.dli_fname, library);

  HMODULE module = LoadLibraryA("c:\\libraries\\MATHLIB");
  ASSERT_NE(module, nullptr) << GetLastError();
  auto fn = reinterpret_cast<double (*)(double)>(GetProcAddress(module, "cos"));
  ASSERT_NE(fn, nullptr);
  EXPECT_DOUBLE_EQ(fn(0.0), 1.0);
  Dl_info loaded{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(fn), &loaded), 0);
  EXPECT_EQ(reinterpret_cast<void*>(module), loaded.dli_fbase);  // the handle is the load address
  EXPECT_EQ(GetModuleHandleA("mathlib.dll"), module);
  char path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(module, path, sizeof path), 0u);
  EXPECT_STREQ(path, "C:\\Libraries\\MathLib.dll");
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleA("mathlib.dll"), nullptr);

  // Built-in libraries other stand-ins register answer by name and by ordinal.
  platform::RegisterBuiltinModule("ZBTEST.DLL", {{"First", 1, reinterpret_cast<FARPROC>(fn)}});
  module = LoadLibraryA("C:\\WINDOWS\\system32\\zbtest.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(1)), reinterpret_cast<FARPROC>(fn));
  EXPECT_EQ(GetProcAddress(module, "First"), reinterpret_cast<FARPROC>(fn));
  EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCE(2)), nullptr);
  FreeLibrary(module);

  // The image path of this process, cut to fit a small buffer.
  platform::RegisterThisProcess("C:\\Program Files\\Kelvanta\\Zorbel\\KLVSZB.exe");
  char small[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_STREQ(small, "C:\\Prog");
  EXPECT_EQ(GetModuleHandleA("klvszb.exe"), GetModuleHandleA(nullptr));
}

}  // namespace

namespace {

// A library file cut short, as a copy stopped part way leaves it, is refused as Windows refuses
// it rather than mapped; the same bytes whole, and with bytes after the image, still load.
TEST(Modules, ALibraryCutShortIsNotAnImageAndTheWholeOneLoads) {
  zbtest::ScopedTestRoot root;
  Dl_info info{};
  double (*cosine)(double) = &std::cos;
  ASSERT_NE(dladdr(reinterpret_cast<void*>(cosine), &info), 0);
  std::ifstream in(info.dli_fname, std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 8192u);
  auto put = [](const std::string& windows_path, const std::string& bytes) {
    fs::path file;
    ASSERT_EQ(platform::MapPath(windows_path, &file), ERROR_SUCCESS);
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
  };
  // In the ELF header, in the program headers, in the mapped segments, in the section headers.
  const size_t cuts[] = {40, 100, whole.size() / 3, whole.size() / 2, whole.size() - 4096, whole.size() - 1};
  int n = 0;
  for (size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    const std::string path = "C:\\Libraries\\Cut" + std::to_string(++n) + ".dll";
    put(path, whole.substr(0, cut));
    SetLastError(0);
    HMODULE module = LoadLibraryA(path.c_str());
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
    if (module) FreeLibrary(module);
  }
  for (const std::string& bytes : {whole, whole + std::string(70000, 'n')}) {
    const std::string path = "C:\\Libraries\\Whole" + std::to_string(++n) + ".dll";
    put(path, bytes);
    HMODULE module = LoadLibraryA(path.c_str());
    ASSERT_NE(module, nullptr) << GetLastError();
    EXPECT_NE(GetProcAddress(module, "cos"), nullptr);
    FreeLibrary(module);
  }
}

}  // namespace
