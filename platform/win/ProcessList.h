// The machine root's process records (ROOT/processes): one file per registered process with
// its Windows image path and command line, exit codes recorded for processes that ended, and
// the kernel object behind a process handle. Internal to platform/; the system's code sees
// WinProcesses.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/KernelObject.h"
#include "platform/win/WinTypes.h"

namespace platform {

// Environment through which CreateProcessA tells a child who it is.
inline constexpr const char* kImagePathEnvVar = "ZB_IMAGE_PATH";
inline constexpr const char* kCommandLineEnvVar = "ZB_COMMAND_LINE";

struct ProcessRecord {
  DWORD pid = 0;
  uint64_t start = 0;  // the kernel's start time of the process; tells a reused pid apart
  std::string image_path;
  std::string command_line;
};

// The start time of process `pid` from /proc, or 0 when there is no such process. With
// `running_only`, a zombie (ended, not yet reaped) also gives 0.
uint64_t ProcessStartTime(DWORD pid, bool running_only);
// Whether the process that started at `start` still runs.
inline bool ProcessRuns(DWORD pid, uint64_t start) { return start && ProcessStartTime(pid, true) == start; }

std::filesystem::path ProcessFolder();
// Writes the record of a process. With `keep_own`, a record the same process wrote of itself
// meanwhile is kept (a parent registering its child must not undo the child's own choice).
void WriteProcessRecord(const ProcessRecord& record, bool keep_own = false);
void RemoveProcessRecord(DWORD pid);
// The record of a running process; false when it ended or never registered.
bool ReadLiveProcessRecord(DWORD pid, ProcessRecord* record);
// Every running registered process, in pid order; records of ended ones are removed.
std::vector<ProcessRecord> LiveProcessRecords();

// Exit codes of ended processes, kept beside the records.
void RecordExitCode(DWORD pid, uint64_t start, DWORD code);
bool RecordedExitCode(DWORD pid, uint64_t start, DWORD* code);

// The object behind a process handle (and, with `thread` set, behind the handle of its first
// thread): signalled when the process ends.
class ProcessObject : public KernelObject {
 public:
  ProcessObject(DWORD pid, uint64_t start, DWORD access, bool is_child, bool thread = false)
      : pid_(pid), start_(start), access_(access), is_child_(is_child), thread_(thread) {}
  const char* Kind() const override { return thread_ ? "Thread" : "Process"; }
  bool IsWaitable() const override { return true; }
  bool IsSignalledFor(DWORD) const override { return !ProcessRuns(pid_, start_); }
  uint32_t PollMillis() const override { return 20; }

  DWORD pid() const { return pid_; }
  uint64_t start() const { return start_; }
  DWORD access() const { return access_; }
  bool is_child() const { return is_child_; }

 private:
  DWORD pid_;
  uint64_t start_;
  DWORD access_;
  bool is_child_;
  bool thread_;
};

// The process object behind a process handle; the current process's pseudo handle gives one
// for this process. nullptr for any other handle. (WinProcesses.cpp)
std::shared_ptr<ProcessObject> LookupProcessHandle(HANDLE process);

// Where programs and libraries named without a folder are searched, in Windows' order: the
// folder of this process's image, then for programs the current directory, the system folder
// and the Windows folder; for libraries the current directory comes last.
enum class SearchFor { kProgram, kLibrary };
std::vector<std::string> ProgramSearchFolders(SearchFor what);
// Whether a file is something Linux can run or load: an ELF file or a "#!" script.
// *is_elf (may be NULL) tells the two apart.
bool LooksLikeProgram(const std::filesystem::path& file, bool* is_elf);

}  // namespace platform
