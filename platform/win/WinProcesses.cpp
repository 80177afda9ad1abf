// Process creation and control over posix_spawn and /proc, this process's identity, and the
// journal of started programs. See WinProcesses.h for how Windows paths become programs.
#include "platform/win/WinProcesses.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

#include "platform/win/KernelObject.h"
#include "platform/win/MachineRoot.h"
#include "platform/win/PathMap.h"
#include "platform/win/ProcessList.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinThreads.h"

extern char** environ;

#ifndef ERROR_DIRECTORY
#define ERROR_DIRECTORY 267L
#endif

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultInstallFolder = "C:\\Program Files\\Kelvanta\\Zorbel\\";

}  // namespace

// How long the status of a child that shows as ended is waited for (its last threads going down).
constexpr int kEndingChildMillis = 5000;

namespace {

// ---- Identity ---------------------------------------------------------------------------

struct Identity {
  std::mutex mu;
  bool captured = false;  // the environment was read
  bool ready = false;
  std::string image_path;
  std::string command_line;
  DWORD registered_pid = 0;
};

Identity& Self() {
  static Identity* s = new Identity();  // never destroyed: read from exit-time code
  return *s;
}

std::vector<std::string> OwnArgv() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  return args;
}

std::string BaseName(const std::string& path) {
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Quotes one argument by the C run time's rules when it needs it.
std::string QuoteArgument(const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\"") == std::string::npos) return arg;
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, '\\');
  return out + "\"";
}

// What a parent's CreateProcessA said is used once, then dropped from the environment, so
// that programs this one starts by other means do not inherit it. Done while the program
// is still single-threaded (see kEnvironmentCaptured), since unsetenv races with getenv.
void CaptureEnvironmentLocked(Identity& id) {
  if (id.captured) return;
  id.captured = true;
  if (const char* image = std::getenv(kImagePathEnvVar); image && *image) id.image_path = image;
  if (const char* line = std::getenv(kCommandLineEnvVar); line && *line) id.command_line = line;
  ::unsetenv(kImagePathEnvVar);
  ::unsetenv(kCommandLineEnvVar);
}

[[maybe_unused]] const bool kEnvironmentCaptured = [] {
  Identity& id = Self();
  std::lock_guard<std::mutex> lock(id.mu);
  CaptureEnvironmentLocked(id);
  return true;
}();

void EnsureIdentityLocked(Identity& id) {
  if (id.ready) return;
  id.ready = true;
  CaptureEnvironmentLocked(id);

  std::vector<std::string> argv = OwnArgv();
  if (id.image_path.empty() && !argv.empty()) {
    std::error_code ec;
    // argv[0] first: a program linked into the root keeps the path it was started under.
    id.image_path = ToWindowsPath(fs::absolute(argv[0], ec));
    if (id.image_path.empty()) id.image_path = ToWindowsPath(fs::read_symlink("/proc/self/exe", ec));
    if (id.image_path.empty()) id.image_path = kDefaultInstallFolder + BaseName(argv[0]);
  }
  if (id.command_line.empty()) {
    id.command_line = QuoteArgument(id.image_path.empty() ? std::string("program") : id.image_path);
    for (size_t i = 1; i < argv.size(); ++i) {
      id.command_line += ' ';
      id.command_line += QuoteArgument(argv[i]);
    }
  }
}

void RemoveOwnRecordAtExit() {
  Identity& id = Self();
  if (id.registered_pid == static_cast<DWORD>(::getpid())) RemoveProcessRecord(id.registered_pid);
}

// ---- Children ---------------------------------------------------------------------------

struct Child {
  uint64_t start;
  bool reaped;
  int status;  // wait status once reaped
};

struct Children {
  std::mutex mu;
  std::map<DWORD, Child> by_pid;  // the latest child of this process under each pid
};

Children& OwnChildren() {
  static Children* c = new Children();
  return *c;
}

DWORD ExitCodeOfStatus(int status) {
  return WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status)) : static_cast<DWORD>(128 + WTERMSIG(status));
}

// Reaps a child that has ended (once) and records its exit code for every process's handles,
// unless ExitProcess or TerminateProcess recorded one first.
bool ReapLocked(DWORD pid, Child& child) {
  if (child.reaped) return true;
  if (::waitpid(static_cast<pid_t>(pid), &child.status, WNOHANG) != static_cast<pid_t>(pid)) return false;
  child.reaped = true;
  DWORD recorded = 0;
  if (!RecordedExitCode(pid, child.start, &recorded)) RecordExitCode(pid, child.start, ExitCodeOfStatus(child.status));
  return true;
}

// Children that ended and were never waited for would stay zombies as long as this process
// lives; they are reaped whenever another program is started.
void ReapEndedChildren() {
  Children& c = OwnChildren();
  std::lock_guard<std::mutex> lock(c.mu);
  for (auto& [pid, child] : c.by_pid) ReapLocked(pid, child);
}

void AddChild(DWORD pid, uint64_t start) {
  Children& c = OwnChildren();
  std::lock_guard<std::mutex> lock(c.mu);
  c.by_pid[pid] = {start, false, 0};
}

// The wait status of an ended child of this process; false when it is not one or still runs.
bool ChildStatus(DWORD pid, uint64_t start, int* status) {
  Children& c = OwnChildren();
  std::lock_guard<std::mutex> lock(c.mu);
  auto it = c.by_pid.find(pid);
  if (it == c.by_pid.end() || it->second.start != start || !ReapLocked(pid, it->second)) return false;
  *status = it->second.status;
  return true;
}

// ---- Command lines ----------------------------------------------------------------------

// Splits the arguments after the program by the C run time's rules.
std::vector<std::string> SplitArguments(const std::string& line, size_t pos) {
  std::vector<std::string> out;
  while (true) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    if (pos >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (pos < line.size() && (quoted || (line[pos] != ' ' && line[pos] != '\t'))) {
      size_t backslashes = 0;
      while (pos < line.size() && line[pos] == '\\') ++backslashes, ++pos;
      if (pos < line.size() && line[pos] == '"') {
        arg.append(backslashes / 2, '\\');
        if (backslashes % 2) {
          arg += '"';
        } else if (quoted && pos + 1 < line.size() && line[pos + 1] == '"') {
          arg += '"';
          ++pos;
        } else {
          quoted = !quoted;
        }
        ++pos;
      } else {
        arg.append(backslashes, '\\');
        if (pos < line.size() && (quoted || (line[pos] != ' ' && line[pos] != '\t'))) arg += line[pos++];
      }
    }
    out.push_back(arg);
  }
  return out;
}

// Where the first token of a command line ends: after its closing quote, or at the first blank.
size_t FirstTokenEnd(const std::string& line) {
  size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string::npos) return line.size();
  size_t end = line[pos] == '"' ? line.find('"', pos + 1) : line.find_first_of(" \t", pos);
  if (end == std::string::npos) return line.size();
  return line[pos] == '"' ? end + 1 : end;
}

bool HasExtension(const std::string& name) {
  std::string base = BaseName(name);
  return base.find('.') != std::string::npos;
}

struct Resolved {
  std::string windows_path;
  fs::path linux_path;
};

// Finds the program file a name stands for; the Win32 error when there is none.
DWORD ResolveProgram(std::string name, Resolved* out) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  if (!HasExtension(name)) name += ".exe";
  std::vector<std::string> candidates;
  if (name.find_first_of("\\/:") != std::string::npos) {
    candidates.push_back(FullWindowsPath(name));
  } else {
    for (const std::string& folder : ProgramSearchFolders(SearchFor::kProgram))
      candidates.push_back(folder + "\\" + name);
  }
  DWORD error = ERROR_FILE_NOT_FOUND;
  for (const std::string& candidate : candidates) {
    fs::path mapped;
    if (DWORD err = MapPath(candidate, &mapped)) {
      error = err;
      continue;
    }
    std::error_code ec;
    if (!fs::exists(mapped, ec)) {
      if (candidates.size() == 1 && !fs::is_directory(mapped.parent_path(), ec)) error = ERROR_PATH_NOT_FOUND;
      continue;
    }
    std::string windows = ToWindowsPath(mapped);
    *out = {windows.empty() ? candidate : windows, mapped};
    return ERROR_SUCCESS;
  }
  return error;
}

// The program of a command line without an application name: a quoted first token, or the
// unquoted text up to each blank in turn, as Windows tries it.
DWORD ResolveFromCommandLine(const std::string& line, Resolved* out, size_t* args_start) {
  size_t pos = 0;
  while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
  if (pos < line.size() && line[pos] == '"') {
    size_t close = line.find('"', pos + 1);
    size_t end = close == std::string::npos ? line.size() : close;
    *args_start = close == std::string::npos ? line.size() : close + 1;
    return ResolveProgram(line.substr(pos + 1, end - pos - 1), out);
  }
  DWORD error = ERROR_FILE_NOT_FOUND;
  size_t end = pos;
  while (true) {
    end = line.find_first_of(" \t", end);
    size_t stop = end == std::string::npos ? line.size() : end;
    if (stop > pos) {
      error = ResolveProgram(line.substr(pos, stop - pos), out);
      if (error == ERROR_SUCCESS) {
        *args_start = stop;
        return error;
      }
    }
    if (end == std::string::npos) return error;
    ++end;
  }
}

// Programs of a Windows machine that the system starts; stand-ins that end at once.
void EnsureSystemPrograms() {
  static std::mutex mu;
  static uint64_t done_for = 0;
  std::lock_guard<std::mutex> lock(mu);
  if (done_for == MachineRoot::Generation()) return;
  done_for = MachineRoot::Generation();
  for (const char* program : {"C:\\WINDOWS\\system32\\notepad.exe", "C:\\WINDOWS\\notepad.exe",
                              "C:\\Program Files\\Internet Explorer\\iexplore.exe"}) {
    fs::path file;
    std::error_code ec;
    if (MapPath(program, &file) || fs::exists(file, ec)) continue;
    fs::create_directories(file.parent_path(), ec);
    std::ofstream(file) << "#!/bin/sh\n# Stand-in of a program of the Windows machine: ends at once.\nexit 0\n";
    fs::permissions(file, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ec);
  }
}

void AppendJournal(const ProgramStart& start) {
  auto clean = [](std::string s) {
    for (char& c : s)
      if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return s;
  };
  std::ostringstream line;
  line << start.pid << '\t' << start.error << '\t' << start.creation_flags << '\t' << start.show << '\t'
       << clean(start.current_directory) << '\t' << clean(start.command_line) << '\n';
  std::string text = line.str();
  int fd = ::open((ProcessFolder() / "started.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) return;
  ssize_t written = ::write(fd, text.data(), text.size());  // one write: whole lines from every process
  (void)written;
  ::close(fd);
}

std::vector<std::string> ChildEnvironment(LPVOID block, const std::string& image, const std::string& line) {
  std::vector<std::string> env;
  auto ours = [](const std::string& entry) {
    for (const char* name : {MachineRoot::kEnvVar, kImagePathEnvVar, kCommandLineEnvVar})
      if (entry.compare(0, std::strlen(name) + 1, std::string(name) + "=") == 0) return true;
    return false;
  };
  if (block) {
    for (const char* p = static_cast<const char*>(block); *p; p += std::strlen(p) + 1)
      if (!ours(p)) env.push_back(p);
  } else {
    for (char** p = environ; *p; ++p)
      if (!ours(*p)) env.push_back(*p);
  }
  env.push_back(std::string(MachineRoot::kEnvVar) + "=" + MachineRoot::Path().string());
  env.push_back(std::string(kImagePathEnvVar) + "=" + image);
  env.push_back(std::string(kCommandLineEnvVar) + "=" + line);
  return env;
}

// Starts the program; the pid, or the Win32 error.
DWORD Spawn(const Resolved& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            const fs::path& cwd, pid_t* pid) {
  std::vector<char*> argv, envp;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attr);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGCHLD, SIGINT, SIGTERM, SIGHUP}) sigaddset(&defaults, sig);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int rc = posix_spawn(pid, program.linux_path.c_str(), &actions, &attr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  switch (rc) {
    case 0:
      return ERROR_SUCCESS;
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case EACCES:
    case EPERM:
      return ERROR_ACCESS_DENIED;
    case ENOEXEC:
      return ERROR_BAD_EXE_FORMAT;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_INVALID_FUNCTION;
  }
}

// A root that a process points itself at has the system's programs at once, so that they can
// be found in the Windows folder before anything was started.
const bool kSystemProgramsOnUse = (MachineRoot::AddChangeListener([] { EnsureSystemPrograms(); }), true);

}  // namespace

// The process object behind a handle; the current process's pseudo handle gives this one.
std::shared_ptr<ProcessObject> LookupProcessHandle(HANDLE process) {
  if (process == GetCurrentProcess()) {
    DWORD pid = static_cast<DWORD>(::getpid());
    return std::make_shared<ProcessObject>(pid, ProcessStartTime(pid, false), PROCESS_ALL_ACCESS, false);
  }
  auto object = Kernel::LookupAs<ProcessObject>(process);
  return object && std::strcmp(object->Kind(), "Process") == 0 ? object : nullptr;
}

std::vector<std::string> ProgramSearchFolders(SearchFor what) {
  std::vector<std::string> folders;
  std::string image = ThisProcessImagePath();
  auto slash = image.rfind('\\');
  if (slash != std::string::npos) folders.push_back(image.substr(0, slash));
  if (what == SearchFor::kProgram) folders.push_back(CurrentDirectory());
  folders.push_back("C:\\WINDOWS\\system32");
  folders.push_back("C:\\WINDOWS");
  if (what == SearchFor::kLibrary) folders.push_back(CurrentDirectory());
  return folders;
}

bool LooksLikeProgram(const fs::path& file, bool* is_elf) {
  std::ifstream in(file, std::ios::binary);
  char magic[4] = {};
  if (!in.read(magic, 4)) return false;
  if (is_elf) *is_elf = std::memcmp(magic, "\x7f" "ELF", 4) == 0;
  return std::memcmp(magic, "\x7f" "ELF", 4) == 0 || (magic[0] == '#' && magic[1] == '!');
}

void RegisterThisProcess(const std::string& windows_image_path) {
  Identity& id = Self();
  ProcessRecord record;
  {
    std::lock_guard<std::mutex> lock(id.mu);
    EnsureIdentityLocked(id);
    if (!windows_image_path.empty()) id.image_path = windows_image_path;
    record.pid = static_cast<DWORD>(::getpid());
    record.start = ProcessStartTime(record.pid, false);
    record.image_path = id.image_path;
    record.command_line = id.command_line;
    if (!id.registered_pid) std::atexit(RemoveOwnRecordAtExit);
    id.registered_pid = record.pid;
  }
  WriteProcessRecord(record);
}

std::string ThisProcessImagePath() {
  Identity& id = Self();
  std::lock_guard<std::mutex> lock(id.mu);
  EnsureIdentityLocked(id);
  return id.image_path;
}

std::vector<ProcessEntry> ListProcesses() {
  std::vector<ProcessEntry> out;
  for (const ProcessRecord& r : LiveProcessRecords()) out.push_back({r.pid, r.image_path, r.command_line});
  return out;
}

std::vector<ProgramStart> StartedPrograms() {
  std::vector<ProgramStart> out;
  std::ifstream in(ProcessFolder() / "started.log");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
    if (f.size() < 6) continue;
    out.push_back({static_cast<DWORD>(std::stoul(f[0])), static_cast<DWORD>(std::stoul(f[1])),
                   static_cast<DWORD>(std::stoul(f[2])), std::stoi(f[3]), f[4], f[5]});
  }
  return out;
}

}  // namespace platform

using platform::ProcessObject;

BOOL CreateProcessA(LPCSTR application_name, LPSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD creation_flags,
                    LPVOID environment, LPCSTR current_directory, LPSTARTUPINFOA startup_info,
                    LPPROCESS_INFORMATION process_info) {
  namespace fs = std::filesystem;
  platform::ReapEndedChildren();
  platform::EnsureSystemPrograms();
  platform::ProgramStart journal{0, 0, creation_flags, -1, "", ""};
  if (startup_info && (startup_info->dwFlags & STARTF_USESHOWWINDOW)) journal.show = startup_info->wShowWindow;
  auto fail = [&](DWORD error) {
    journal.error = error;
    platform::AppendJournal(journal);
    SetLastError(error);
    return FALSE;
  };

  if ((!application_name && !command_line) || !process_info) return fail(ERROR_INVALID_PARAMETER);
  std::string line = command_line ? command_line : "";
  platform::Resolved program;
  size_t args_start = 0;
  DWORD error;
  if (application_name) {
    if (line.empty()) line = application_name;
    error = platform::ResolveProgram(application_name, &program);
    args_start = platform::FirstTokenEnd(line);
  } else {
    error = platform::ResolveFromCommandLine(line, &program, &args_start);
  }
  journal.command_line = line;
  journal.current_directory = current_directory ? platform::FullWindowsPath(current_directory)
                                                : platform::CurrentDirectory();
  if (error) return fail(error);
  if (creation_flags & CREATE_SUSPENDED) return fail(ERROR_INVALID_PARAMETER);

  std::error_code ec;
  if (fs::is_directory(program.linux_path, ec)) return fail(ERROR_ACCESS_DENIED);
  if (!platform::LooksLikeProgram(program.linux_path, nullptr)) return fail(ERROR_BAD_EXE_FORMAT);
  // Windows runs any program file it can read; give ours the execute bit they may have lost in a copy.
  if (::access(program.linux_path.c_str(), X_OK) != 0)
    fs::permissions(program.linux_path, fs::perms::owner_exec, fs::perm_options::add, ec);

  fs::path cwd;
  if (DWORD err = platform::MapPath(journal.current_directory, &cwd)) {
    if (current_directory) return fail(err == ERROR_PATH_NOT_FOUND ? ERROR_DIRECTORY : err);
    cwd.clear();  // our own current directory is outside the machine: keep the Linux one
  } else if (!fs::is_directory(cwd, ec)) {
    if (current_directory) return fail(ERROR_DIRECTORY);
    cwd.clear();
  }

  // argv: the program token as written, then the arguments split as the C run time does.
  std::string first = line.substr(0, std::min(args_start, line.size()));
  size_t lead = first.find_first_not_of(" \t");
  first = lead == std::string::npos ? program.windows_path : first.substr(lead);
  while (!first.empty() && (first.back() == ' ' || first.back() == '\t')) first.pop_back();
  if (first.size() >= 2 && first.front() == '"') first = first.substr(1, first.size() - 2);
  std::vector<std::string> args = {first};
  for (std::string& a : platform::SplitArguments(line, std::min(args_start, line.size()))) args.push_back(a);

  pid_t pid = 0;
  error = platform::Spawn(program, args, platform::ChildEnvironment(environment, program.windows_path, line), cwd,
                          &pid);
  if (error) return fail(error);

  DWORD child = static_cast<DWORD>(pid);
  uint64_t start = platform::ProcessStartTime(child, false);
  platform::WriteProcessRecord({child, start, program.windows_path, line}, true);
  platform::AddChild(child, start);
  journal.pid = child;
  platform::AppendJournal(journal);

  process_info->hProcess = platform::Kernel::Insert(std::make_shared<ProcessObject>(child, start, PROCESS_ALL_ACCESS, true));
  process_info->hThread =
      platform::Kernel::Insert(std::make_shared<ProcessObject>(child, start, PROCESS_ALL_ACCESS, true, true));
  process_info->dwProcessId = child;
  process_info->dwThreadId = child;  // a Linux process's first thread has the process's id
  return TRUE;
}

HANDLE OpenProcess(DWORD desired_access, BOOL inherit_handle, DWORD process_id) {
  DWORD self = static_cast<DWORD>(::getpid());
  uint64_t start = 0;
  if (process_id == self) {
    start = platform::ProcessStartTime(self, false);
  } else {
    platform::ProcessRecord record;
    if (!platform::ReadLiveProcessRecord(process_id, &record)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    start = record.start;
  }
  return platform::Kernel::Insert(std::make_shared<ProcessObject>(process_id, start, desired_access, false));
}

BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code) {
  auto object = platform::LookupProcessHandle(process);
  if (!object || !exit_code) {
    SetLastError(object ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (platform::ProcessRuns(object->pid(), object->start())) {
    *exit_code = STILL_ACTIVE;
    return TRUE;
  }
  int status = 0;
  bool reaped = object->is_child() && platform::ChildStatus(object->pid(), object->start(), &status);
  DWORD code = 0;
  // A process shows as ended once its first thread has, while its other threads may still be
  // going down: a child's status comes a moment later and is waited for, unless a code is recorded.
  for (int waited = 0; object->is_child() && !reaped && waited < platform::kEndingChildMillis &&
                       !platform::RecordedExitCode(object->pid(), object->start(), &code);
       ++waited) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    reaped = platform::ChildStatus(object->pid(), object->start(), &status);
  }
  if (platform::RecordedExitCode(object->pid(), object->start(), &code))
    *exit_code = code;
  else
    *exit_code = reaped ? platform::ExitCodeOfStatus(status) : 0;
  return TRUE;
}

BOOL TerminateProcess(HANDLE process, UINT exit_code) {
  auto object = platform::LookupProcessHandle(process);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!(object->access() & PROCESS_TERMINATE)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (object->pid() == static_cast<DWORD>(::getpid())) ExitProcess(exit_code);
  if (!platform::ProcessRuns(object->pid(), object->start())) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  platform::RecordExitCode(object->pid(), object->start(), exit_code);
  if (::kill(static_cast<pid_t>(object->pid()), SIGKILL) != 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}

void ExitProcess(UINT exit_code) {
  DWORD self = static_cast<DWORD>(::getpid());
  platform::RecordExitCode(self, platform::ProcessStartTime(self, false), exit_code);
  platform::RemoveProcessRecord(self);
  std::fflush(nullptr);
  ::_exit(static_cast<int>(exit_code));
}

LPSTR GetCommandLineA() {
  platform::Identity& id = platform::Self();
  std::lock_guard<std::mutex> lock(id.mu);
  platform::EnsureIdentityLocked(id);
  return id.command_line.data();
}
