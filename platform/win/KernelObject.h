// Kernel objects behind HANDLEs: one handle table and one wait engine for every kind of
// handle the stand-in hands out (threads, events, mutexes here; processes, files and others
// from the stand-ins that make them). Internal to platform/; the system's code sees only the
// Win32 functions of WinHandles.h, WinSync.h and WinThreads.h.
//
// Adding a kind of handle:
//   1. Derive from platform::KernelObject; give Kind() a short name.
//   2. Waitable kinds override IsWaitable() to return true and IsSignalledFor(); kinds that are
//      taken by a wait (like an auto-reset event or a mutex) also override Acquire().
//   3. Change a waitable object's state only inside Kernel::Update(), which holds the kernel
//      lock and then releases every waiting thread the change satisfied. State that changes
//      outside this process (another process ending) is seen either by a watcher thread that
//      calls Kernel::Update(), or by overriding PollMillis() so that waiters re-check it.
//   4. Kernel::Insert() returns the new HANDLE; Kernel::LookupAs<T>() finds it again (nullptr
//      for an unknown or closed handle, or another kind). CloseHandle drops the table's
//      reference; the object is destroyed when the last holder (table, running thread or
//      waiting thread) lets go, so release resources in the destructor.
#pragma once

#include <functional>
#include <memory>

#include "platform/win/WinTypes.h"

namespace platform {

class KernelObject {
 public:
  virtual ~KernelObject() = default;

  // Short name of the kind ("Thread", "Event", "Mutex", "Process", "File"...).
  virtual const char* Kind() const = 0;

  // Whether the wait functions accept this kind; others fail there with ERROR_INVALID_HANDLE.
  virtual bool IsWaitable() const { return false; }

  // ---- Called with the kernel lock held; must not call back into Kernel ----
  // Whether a wait by thread `thread_id` is satisfied now. May make a cheap system call.
  virtual bool IsSignalledFor(DWORD thread_id) const { return false; }
  // Takes the object for a satisfied wait of `thread_id` (an auto-reset event resets, a mutex
  // gains its owner). Returns true when the wait reports WAIT_ABANDONED (a mutex whose owner
  // ended without releasing it).
  virtual bool Acquire(DWORD thread_id) { return false; }
  // For objects registered with Kernel::WatchThreadEnds: thread `thread_id` has ended.
  virtual void OnThreadEnded(DWORD thread_id) {}

  // Non-zero: waiters re-check IsSignalledFor() at least this often (real milliseconds; with
  // the virtual clock every re-check moves time on by this much).
  virtual uint32_t PollMillis() const { return 0; }
};

class Kernel {
 public:
  // Enters `object` in the handle table and returns its new handle: a multiple of 4, never
  // NULL, never INVALID_HANDLE_VALUE, never reused while the process lives.
  static HANDLE Insert(std::shared_ptr<KernelObject> object);

  // The object behind `handle`, or nullptr. GetCurrentThread()'s pseudo handle names the
  // calling thread's object.
  static std::shared_ptr<KernelObject> Lookup(HANDLE handle);
  template <class T>
  static std::shared_ptr<T> LookupAs(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(Lookup(handle));
  }

  // Removes `handle` from the table; false when it was not there.
  static bool Close(HANDLE handle);

  // Runs `change` under the kernel lock, then satisfies, oldest first, every waiting thread
  // that the new state allows, then runs `after_release` (if any) under the same lock: a
  // pulse signals in `change` and resets in `after_release`.
  static void Update(const std::function<void()>& change, const std::function<void()>& after_release = nullptr);

  // Registers an object whose OnThreadEnded must hear of every ending thread (mutexes).
  static void WatchThreadEnds(const std::shared_ptr<KernelObject>& object);
  // Tells the watched objects that thread `thread_id` ended, then releases waiters.
  static void ThreadEnded(DWORD thread_id);

  // Blocks until `predicate` (evaluated under the kernel lock) holds; for start-up handshakes.
  static void WaitUntil(const std::function<bool()>& predicate);

  // The wait behind WaitForSingleObject and WaitForMultipleObjects (see WinHandles.h).
  static DWORD Wait(const HANDLE* handles, DWORD count, BOOL wait_all, DWORD millis);
};

// The calling thread's kernel object (made on first use for threads not started through
// CreateThread); defined with the threads in WinThreads.cpp.
std::shared_ptr<KernelObject> CurrentThreadObject();

}  // namespace platform
