// Processes and modules of the machine root: CreateProcessA, OpenProcess and their kin,
// LoadLibraryA and GetProcAddress, the identity of this process (its Windows image path and
// command line), and the list of live processes that PSAPI's enumeration reads.
//
// Programs. The file at a mapped Windows path is the Linux program itself: the build, an
// install step or a test copies or links our ELF binaries to their Windows names (e.g.
// ROOT/drive_c/Program Files/Kelvanta/Zorbel/KLVSZB.exe), and CreateProcessA of
// "C:\Program Files\Kelvanta\Zorbel\KLVSZB.exe" starts that file. Any ELF file or "#!" script
// runs (Windows runs every readable program file, so a missing execute bit is added); other
// files give ERROR_BAD_EXE_FORMAT. The child receives the machine root (MachineRoot::kEnvVar),
// its Windows image path and its command line through the environment; its argv is the
// command line split by the C run time's rules. The root's system folder holds "notepad.exe"
// and the browser of the shell's open commands as programs that end at once; the journal of
// started programs (StartedPrograms) records what was asked of them.
//
// Process list. Each process of ours calls platform::RegisterThisProcess at start, and
// CreateProcessA registers its child at once; records live in ROOT/processes. A process is
// listed while it runs: one that ended, was killed (SIGKILL included) or is a zombie is not.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"

// ---- Process creation ------------------------------------------------------------------
#define DEBUG_PROCESS 0x00000001
#define DEBUG_ONLY_THIS_PROCESS 0x00000002
#ifndef CREATE_SUSPENDED
#define CREATE_SUSPENDED 0x00000004
#endif
#define DETACHED_PROCESS 0x00000008
#define CREATE_NEW_CONSOLE 0x00000010
#define CREATE_NEW_PROCESS_GROUP 0x00000200
#define CREATE_NO_WINDOW 0x08000000

#define STARTF_USESHOWWINDOW 0x00000001
#define STARTF_USESIZE 0x00000002
#define STARTF_USEPOSITION 0x00000004
#define STARTF_USESTDHANDLES 0x00000100

typedef struct _STARTUPINFOA {
  DWORD cb;
  LPSTR lpReserved;
  LPSTR lpDesktop;
  LPSTR lpTitle;
  DWORD dwX;
  DWORD dwY;
  DWORD dwXSize;
  DWORD dwYSize;
  DWORD dwXCountChars;
  DWORD dwYCountChars;
  DWORD dwFillAttribute;
  DWORD dwFlags;
  WORD wShowWindow;
  WORD cbReserved2;
  LPBYTE lpReserved2;
  HANDLE hStdInput;
  HANDLE hStdOutput;
  HANDLE hStdError;
} STARTUPINFOA, *LPSTARTUPINFOA;
typedef STARTUPINFOA STARTUPINFO;
typedef LPSTARTUPINFOA LPSTARTUPINFO;

typedef struct _PROCESS_INFORMATION {
  HANDLE hProcess;
  HANDLE hThread;
  DWORD dwProcessId;
  DWORD dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

// Starts a program. With `application_name` NULL the program is the first token of
// `command_line`: a quoted token as it stands; an unquoted one with blanks is tried at each
// blank in turn ("C:\Program Files\x.exe" first tries "C:\Program"), as on Windows. ".exe" is
// added to a name without extension; a name without a folder is searched in the folder of
// this process's image, the current directory, the system folder and the Windows folder.
// `current_directory` NULL: this process's current directory. `environment` (may be NULL)
// is a block of "name=value" texts ending with an empty one. Creation flags and the start-up
// information are recorded only (CREATE_SUSPENDED is not supported: ERROR_INVALID_PARAMETER).
// On success fills *process_info (both handles must be closed with CloseHandle; the process
// handle is signalled when the process ends). Failure: FALSE with the last error: 2 or 3 (no
// such program or folder), 5 (a folder), 193 (not a program), 267 (bad current directory).
BOOL CreateProcessA(LPCSTR application_name, LPSTR command_line, LPSECURITY_ATTRIBUTES process_attributes,
                    LPSECURITY_ATTRIBUTES thread_attributes, BOOL inherit_handles, DWORD creation_flags,
                    LPVOID environment, LPCSTR current_directory, LPSTARTUPINFOA startup_info,
                    LPPROCESS_INFORMATION process_info);
#define CreateProcess CreateProcessA

// ---- Other processes -------------------------------------------------------------------
#define PROCESS_TERMINATE 0x0001
#define PROCESS_CREATE_THREAD 0x0002
#define PROCESS_VM_OPERATION 0x0008
#define PROCESS_VM_READ 0x0010
#define PROCESS_VM_WRITE 0x0020
#define PROCESS_DUP_HANDLE 0x0040
#define PROCESS_CREATE_PROCESS 0x0080
#define PROCESS_SET_INFORMATION 0x0200
#define PROCESS_QUERY_INFORMATION 0x0400
#ifndef SYNCHRONIZE
#define SYNCHRONIZE 0x00100000L
#endif
#define PROCESS_ALL_ACCESS 0x001F0FFF

// A handle of a live process of the machine root (waitable; close with CloseHandle). NULL
// with ERROR_INVALID_PARAMETER when no such process runs.
HANDLE OpenProcess(DWORD desired_access, BOOL inherit_handle, DWORD process_id);
// STILL_ACTIVE (259) while the process runs, then its exit code: the code given to
// ExitProcess or TerminateProcess, or for a child of this process the code it ended with
// (a child killed by a signal: 128 + the signal). 0 when nothing is known.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exit_code);
// Kills the process (SIGKILL) after recording `exit_code` for it. Needs PROCESS_TERMINATE;
// ERROR_ACCESS_DENIED when the process has already ended.
BOOL TerminateProcess(HANDLE process, UINT exit_code);
// Ends this process at once with `exit_code` (standard streams flushed, no destructors).
[[noreturn]] void ExitProcess(UINT exit_code);

// ---- This process ----------------------------------------------------------------------
// The command line this process was started with (as given to CreateProcessA), or one made
// of the quoted image path and the arguments.
LPSTR GetCommandLineA();
#define GetCommandLine GetCommandLineA

// ---- Modules ---------------------------------------------------------------------------
// Exported functions are handed out as FARPROC; the system casts them to their own types.
// (GCC accepts casts from `void (*)()` to any function type without a warning.)
typedef void(WINAPI* FARPROC)();

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1

// A library of ours that is asked for exports by ordinal exports this table, ended by an
// entry with ordinal 0: extern "C" const ZB_ORDINAL_EXPORT ZbOrdinalExports[].
typedef struct ZB_ORDINAL_EXPORT {
  WORD ordinal;
  const char* name;
} ZB_ORDINAL_EXPORT;

// Loads a library: a full path as given; a bare name (".dll" added when there is no
// extension) is searched in the image folder, the system folder, the Windows folder and the
// current directory. A module already loaded under the same path or file name is shared (counted).
// The system folder holds the stand-in's built-in libraries (PSAPI.DLL, VDMDBG.DLL and those
// registered with platform::RegisterBuiltinModule); any other file is opened with dlopen and
// its exported DllMain, if any, is called with DLL_PROCESS_ATTACH. Failure: NULL with
// ERROR_MOD_NOT_FOUND (no file, or a library switched off), ERROR_BAD_EXE_FORMAT (not a
// library, or one cut short: a file shorter than its headers say) or ERROR_DLL_INIT_FAILED (DllMain said FALSE). The handle of a library is its load
// address, as on Windows, and GetModuleFileNameA and GetProcAddress accept it in every part
// of the process; the program's own module is 0x400000 in every process.
HMODULE LoadLibraryA(LPCSTR file_name);
#define LoadLibrary LoadLibraryA
// Drops one load; the last one calls DllMain with DLL_PROCESS_DETACH and unloads.
BOOL FreeLibrary(HMODULE module);
// An export by name, or by ordinal (MAKEINTRESOURCE). NULL with ERROR_PROC_NOT_FOUND.
FARPROC GetProcAddress(HMODULE module, LPCSTR proc_name);
// NULL: the program's own module. Otherwise a loaded module by full path or file name
// (".dll" added when there is no extension); NULL with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleA(LPCSTR module_name);
#define GetModuleHandle GetModuleHandleA
// The Windows path of a module (NULL: this process's image). Returns the length copied; a
// path that does not fit is cut to size - 1 characters, and the result is `size` with
// ERROR_INSUFFICIENT_BUFFER. 0 with ERROR_MOD_NOT_FOUND for an unknown module.
DWORD GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size);
#define GetModuleFileName GetModuleFileNameA

namespace platform {

// Registers this process in the machine root's process list under `windows_image_path`.
// Empty: the path it was started under by CreateProcessA, else the Windows form of its
// program file when that lies in the machine root, else the program's file name in the
// default install folder "C:\Program Files\Kelvanta\Zorbel\". Call once at start.
void RegisterThisProcess(const std::string& windows_image_path = "");
// The Windows image path of this process (as registered, or as RegisterThisProcess would
// choose it).
std::string ThisProcessImagePath();

struct ProcessEntry {
  DWORD pid;
  std::string image_path;    // Windows path
  std::string command_line;  // as started, or empty when not known
};
// The live processes of the machine root, in pid order.
std::vector<ProcessEntry> ListProcesses();

// One CreateProcessA call, as the journal ROOT/processes/started.log keeps it.
struct ProgramStart {
  DWORD pid;      // 0 when the start failed
  DWORD error;    // the last error of a failed start, else 0
  DWORD creation_flags;
  int show;       // wShowWindow with STARTF_USESHOWWINDOW, else -1
  std::string current_directory;  // Windows path
  std::string command_line;
};
// Every start asked of this machine root, from every process, oldest first.
std::vector<ProgramStart> StartedPrograms();

// One export of a built-in library: by name, by ordinal (0: none) or both.
struct BuiltinExport {
  const char* name;
  WORD ordinal;
  FARPROC proc;
};
// Makes `file_name` (e.g. "MAPI32.DLL") a built-in library of the system folder.
void RegisterBuiltinModule(const std::string& file_name, const std::vector<BuiltinExport>& exports);

// Test switches, kept in the machine root's settings so that they reach every process:
// a missing library cannot be loaded (ERROR_MOD_NOT_FOUND); a missing export is not found
// (ERROR_PROC_NOT_FOUND). Names compare without regard to case.
void SetModuleMissing(const std::string& file_name, bool missing);
void SetExportMissing(const std::string& file_name, const std::string& export_name, bool missing);

}  // namespace platform
