// Synchronisation: events, mutexes, critical sections, interlocked operations and Sleep.
// Events and mutexes are kernel objects (waited on with WaitForSingleObject and closed with
// CloseHandle, see WinHandles.h). Names of events and mutexes are case-sensitive and known
// within this process only; a second create by the same name opens the first object.
#pragma once

#include "platform/win/WinTypes.h"

// ---- Events ----------------------------------------------------------------------------
// A manual-reset event stays signalled until ResetEvent and releases every waiter; an
// auto-reset event releases exactly one waiter and resets itself. With a name already in use
// by an event, returns a new handle to it and sets ERROR_ALREADY_EXISTS (bManualReset and
// bInitialState are then ignored); by another kind, NULL with ERROR_INVALID_HANDLE.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                    LPCSTR lpName);
#define CreateEvent CreateEventA
// Each FALSE with ERROR_INVALID_HANDLE for a handle that is not an event.
BOOL SetEvent(HANDLE hEvent);
BOOL ResetEvent(HANDLE hEvent);
// Releases the threads waiting right now (all of them, or one for an auto-reset event) and
// leaves the event reset.
BOOL PulseEvent(HANDLE hEvent);

// ---- Mutexes ---------------------------------------------------------------------------
// A mutex is owned by one thread at a time and can be re-acquired by its owner (each wait
// counts, each ReleaseMutex uncounts). A mutex whose owner thread ends is abandoned: the next
// wait takes it and returns WAIT_ABANDONED. Names as for events.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCSTR lpName);
#define CreateMutex CreateMutexA
// FALSE with ERROR_NOT_OWNER when the calling thread does not own it.
BOOL ReleaseMutex(HANDLE hMutex);

// ---- Critical sections -----------------------------------------------------------------
// A recursive lock within the process. Initialize before use, Delete after the last use.
typedef struct _RTL_CRITICAL_SECTION {
  void* Impl;  // the stand-in's lock, made by InitializeCriticalSection
} CRITICAL_SECTION, *LPCRITICAL_SECTION, *PCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// TRUE when the lock was taken (or already held by this thread), FALSE when another holds it.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Ignored when the calling thread does not hold the lock.
void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);

// ---- Interlocked operations on 32-bit values -------------------------------------------
// Increment/Decrement return the new value; Exchange, ExchangeAdd and CompareExchange the old.
inline LONG InterlockedIncrement(LONG volatile* Addend) { return __atomic_add_fetch(Addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* Addend) { return __atomic_sub_fetch(Addend, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* Target, LONG Value) {
  return __atomic_exchange_n(Target, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* Addend, LONG Value) {
  return __atomic_fetch_add(Addend, Value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* Destination, LONG Exchange, LONG Comparand) {
  __atomic_compare_exchange_n(Destination, &Comparand, Exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return Comparand;
}

// ---- Sleep -----------------------------------------------------------------------------
// Sleeps on the platform clock (a virtual clock moves on at once). Sleep(0) yields.
void Sleep(DWORD dwMilliseconds);
