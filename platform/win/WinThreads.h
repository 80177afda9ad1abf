// Threads and the process's identity and priority: CreateThread and its kin over POSIX
// threads. Thread ids are the system's thread ids, so they are unique across the machine's
// processes as on Windows. Priorities are recorded and reported back, not applied: Linux
// cannot lower a thread's priority and raise it again without privileges.
#pragma once

#include "platform/win/WinTypes.h"

#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define STILL_ACTIVE 259L

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define NORMAL_PRIORITY_CLASS 0x00000020
#define IDLE_PRIORITY_CLASS 0x00000040
#define HIGH_PRIORITY_CLASS 0x00000080
#define REALTIME_PRIORITY_CLASS 0x00000100
#define BELOW_NORMAL_PRIORITY_CLASS 0x00004000
#define ABOVE_NORMAL_PRIORITY_CLASS 0x00008000

typedef DWORD(WINAPI* LPTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);

// Starts lpStartAddress(lpParameter) on a new thread (stack of dwStackSize bytes, the default
// when 0; CREATE_SUSPENDED holds it until ResumeThread). Returns the thread's handle, which
// is signalled when the thread ends, and its id in *lpThreadId (may be NULL). NULL with
// ERROR_NOT_ENOUGH_MEMORY when no thread can be made, ERROR_INVALID_PARAMETER for a NULL routine.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                    LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                    LPDWORD lpThreadId);

// Ends the calling thread with dwExitCode. Unlike Windows, the thread's stack is unwound, so
// destructors of its locals run; no frame on the way may be noexcept.
[[noreturn]] void ExitThread(DWORD dwExitCode);

// Decrements the suspend count of a thread made with CREATE_SUSPENDED and lets it run at 0.
// Returns the previous count, or (DWORD)-1 with ERROR_INVALID_HANDLE.
DWORD ResumeThread(HANDLE hThread);

// STILL_ACTIVE while the thread runs, then its exit code. FALSE with ERROR_INVALID_HANDLE.
BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);

// One of the THREAD_PRIORITY_* values (ERROR_INVALID_PARAMETER otherwise); recorded only.
BOOL SetThreadPriority(HANDLE hThread, int nPriority);
// The recorded priority (THREAD_PRIORITY_NORMAL at start), or THREAD_PRIORITY_ERROR_RETURN
// with ERROR_INVALID_HANDLE.
int GetThreadPriority(HANDLE hThread);

DWORD GetCurrentThreadId();
DWORD GetCurrentProcessId();
// Pseudo handles that name the calling thread and process; CloseHandle need not be called.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();

// The process's priority class (one of the *_PRIORITY_CLASS values; ERROR_INVALID_PARAMETER
// otherwise), recorded only. Only the current process's pseudo handle is accepted here;
// other handles fail with ERROR_INVALID_HANDLE.
BOOL SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass);
// The recorded class (NORMAL_PRIORITY_CLASS at start), or 0 with ERROR_INVALID_HANDLE.
DWORD GetPriorityClass(HANDLE hProcess);

namespace platform {
// Threads started by CreateThread in this process whose routine still runs; a host waits for
// them before it unloads the library their code lives in.
long RunningThreadCount();
}  // namespace platform
