// Closing and waiting on kernel handles of every kind (threads, events, mutexes, processes,
// files): one handle table, see platform/win/KernelObject.h. Timed waits run on the
// platform clock, so a virtual clock ends them at once.
#pragma once

#include "platform/win/WinTypes.h"

#define MAXIMUM_WAIT_OBJECTS 64
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define STATUS_WAIT_0 WAIT_OBJECT_0

// Closes a handle of any kind (a pseudo handle of GetCurrentThread or GetCurrentProcess: no
// effect). FALSE with ERROR_INVALID_HANDLE for an unknown handle.
BOOL CloseHandle(HANDLE hObject);

// Waits until the object is signalled or dwMilliseconds (INFINITE: no limit) pass.
// Returns WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner thread ended), WAIT_TIMEOUT, or
// WAIT_FAILED with ERROR_INVALID_HANDLE for an unknown or unwaitable handle.
DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);

// Waits for any (bWaitAll FALSE: returns WAIT_OBJECT_0 + the lowest signalled index) or all
// of nCount handles (taken together, atomically). WAIT_ABANDONED_0 + index for an abandoned
// mutex; WAIT_TIMEOUT; WAIT_FAILED with ERROR_INVALID_PARAMETER for a count of 0 or above
// MAXIMUM_WAIT_OBJECTS or the same object twice in a wait for all, ERROR_INVALID_HANDLE for a
// bad handle. Waiting threads are served oldest first.
DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
