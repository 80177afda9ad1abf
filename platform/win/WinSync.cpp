// Events and mutexes as kernel objects, critical sections as recursive process-local locks.
#include "platform/win/WinSync.h"

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/Clock.h"
#include "platform/win/KernelObject.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinThreads.h"

namespace platform {
namespace {

// An event that stays signalled until reset (manual) or until one wait takes it (auto-reset).
class EventObject : public KernelObject {
 public:
  EventObject(bool manual, bool signalled) : manual_reset(manual), signalled(signalled) {}
  const char* Kind() const override { return "Event"; }
  bool IsWaitable() const override { return true; }
  bool IsSignalledFor(DWORD) const override { return signalled; }
  // An auto-reset event is used up by the wait it satisfies. The result tells whether the object
  // was abandoned, which an event cannot be.
  bool Acquire(DWORD) override {
    if (!manual_reset) signalled = false;
    return false;
  }

  const bool manual_reset;
  bool signalled;  // guarded by the kernel lock
};

// A mutex its owner may take repeatedly; owner 0 means free, and count is the number of releases
// still due.
class MutexObject : public KernelObject {
 public:
  const char* Kind() const override { return "Mutex"; }
  bool IsWaitable() const override { return true; }
  bool IsSignalledFor(DWORD thread_id) const override { return owner == 0 || owner == thread_id; }
  bool Acquire(DWORD thread_id) override {
    owner = thread_id;
    ++count;
    // Abandonment is reported once, to the next thread that acquires the mutex, and then
    // forgotten.
    bool was_abandoned = abandoned;
    abandoned = false;
    return was_abandoned;
  }
  // Frees the mutex however often the ended thread had taken it, and marks it for the next owner.
  void OnThreadEnded(DWORD thread_id) override {
    if (owner != thread_id) return;
    owner = 0;
    count = 0;
    abandoned = true;
  }

  // Guarded by the kernel lock.
  DWORD owner = 0;
  LONG count = 0;
  bool abandoned = false;
};

// Named events and mutexes of this process.
struct NameTable {
  std::mutex mu;
  // Weak pointers, so a name alone keeps no object alive; once the object is gone, the name
  // creates a new one. Events and mutexes share the one table.
  std::map<std::string, std::weak_ptr<KernelObject>> objects;
};

NameTable& Names() {
  // Never deleted, so the table stays usable while other statics are destroyed at exit.
  static NameTable* t = new NameTable();
  return *t;
}

// Creates the object (`make`) or opens the one of that name; sets the last error as Windows
// does for create-or-open calls.
template <class T>
HANDLE CreateOrOpen(LPCSTR name, const std::function<std::shared_ptr<T>()>& make) {
  if (!name || !*name) {
    SetLastError(ERROR_SUCCESS);
    return Kernel::Insert(make());
  }
  NameTable& t = Names();
  // Held from the lookup to the insertion, so two threads using the same new name cannot both
  // create an object.
  std::lock_guard<std::mutex> lock(t.mu);
  if (auto existing = t.objects[name].lock()) {
    // The name belongs to an object of another kind, for example an event when a mutex is asked
    // for.
    if (!std::dynamic_pointer_cast<T>(existing)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    SetLastError(ERROR_ALREADY_EXISTS);
    return Kernel::Insert(existing);
  }
  auto created = make();
  t.objects[name] = created;
  SetLastError(ERROR_SUCCESS);
  return Kernel::Insert(created);
}

template <class T>
std::shared_ptr<T> LookupOrFail(HANDLE h) {
  auto obj = Kernel::LookupAs<T>(h);
  if (!obj) SetLastError(ERROR_INVALID_HANDLE);
  return obj;
}

// mu guards owner and count and is held only while they are read or changed, not for as long as a
// thread is inside the section. Other threads wait on cv until owner is 0.
struct CriticalSectionLock {
  std::mutex mu;
  std::condition_variable cv;
  DWORD owner = 0;
  LONG count = 0;
};

CriticalSectionLock* LockOf(LPCRITICAL_SECTION cs) { return static_cast<CriticalSectionLock*>(cs->Impl); }

}  // namespace
}  // namespace platform

using platform::EventObject;
using platform::Kernel;
using platform::MutexObject;

// The two flags count only when the event is created; opening an existing one by name leaves its
// kind and state alone.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCSTR lpName) {
  return platform::CreateOrOpen<EventObject>(lpName, [&] {
    return std::make_shared<EventObject>(bManualReset != FALSE, bInitialState != FALSE);
  });
}

BOOL SetEvent(HANDLE hEvent) {
  auto e = platform::LookupOrFail<EventObject>(hEvent);
  if (!e) return FALSE;
  Kernel::Update([&] { e->signalled = true; });
  return TRUE;
}

BOOL ResetEvent(HANDLE hEvent) {
  auto e = platform::LookupOrFail<EventObject>(hEvent);
  if (!e) return FALSE;
  Kernel::Update([&] { e->signalled = false; });
  return TRUE;
}

BOOL PulseEvent(HANDLE hEvent) {
  auto e = platform::LookupOrFail<EventObject>(hEvent);
  if (!e) return FALSE;
  // Signal, let the waiters it frees through (an auto-reset event stops at the first), reset.
  Kernel::Update([&] { e->signalled = true; }, [&] { e->signalled = false; });
  return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCSTR lpName) {
  bool created = false;
  HANDLE h = platform::CreateOrOpen<MutexObject>(lpName, [&] {
    // Runs only when a new mutex is made, which tells creating from opening. An existing mutex
    // ignores bInitialOwner, so its opener must still wait for it.
    created = true;
    return std::make_shared<MutexObject>();
  });
  if (!h) return nullptr;
  // Saved because the calls below may change it, and the caller needs it to see
  // ERROR_ALREADY_EXISTS.
  DWORD error = GetLastError();
  auto m = Kernel::LookupAs<MutexObject>(h);
  if (created) {
    Kernel::WatchThreadEnds(m);
    if (bInitialOwner) {
      DWORD me = GetCurrentThreadId();
      Kernel::Update([&] { m->Acquire(me); });
    }
  }
  SetLastError(error);
  return h;
}

BOOL ReleaseMutex(HANDLE hMutex) {
  auto m = platform::LookupOrFail<MutexObject>(hMutex);
  if (!m) return FALSE;
  DWORD me = GetCurrentThreadId();
  bool owned = false;
  Kernel::Update([&] {
    if (m->owner != me) return;
    owned = true;
    // After two acquires the first release leaves count 1 and the owner in place; the second frees
    // the mutex.
    if (--m->count == 0) m->owner = 0;
  });
  if (!owned) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  return TRUE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  lpCriticalSection->Impl = new platform::CriticalSectionLock();
}

void EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  auto* cs = platform::LockOf(lpCriticalSection);
  DWORD me = GetCurrentThreadId();
  std::unique_lock<std::mutex> lock(cs->mu);
  // The owner passes at once, so nested entry does not block on itself.
  cs->cv.wait(lock, [&] { return cs->owner == 0 || cs->owner == me; });
  cs->owner = me;
  ++cs->count;
}

// Does not wait for the section to become free, but the owner can still enter again and then owes
// one more leave.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  auto* cs = platform::LockOf(lpCriticalSection);
  DWORD me = GetCurrentThreadId();
  std::lock_guard<std::mutex> lock(cs->mu);
  if (cs->owner != 0 && cs->owner != me) return FALSE;
  cs->owner = me;
  ++cs->count;
  return TRUE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  auto* cs = platform::LockOf(lpCriticalSection);
  std::lock_guard<std::mutex> lock(cs->mu);
  // A thread that is not the owner changes nothing and gets no error.
  if (cs->owner != GetCurrentThreadId()) return;
  if (--cs->count == 0) {
    cs->owner = 0;
    // Waking one waiter is enough, since only one thread can take the free section.
    cs->cv.notify_one();
  }
}

// No thread may be inside or waiting. Impl becomes null, so the section must be initialized again
// before it is entered.
void DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection) {
  delete platform::LockOf(lpCriticalSection);
  lpCriticalSection->Impl = nullptr;
}

void Sleep(DWORD dwMilliseconds) {
  // Zero gives up the rest of the time slice without going through the Clock.
  if (dwMilliseconds == 0) {
    std::this_thread::yield();
    return;
  }
  platform::Clock::SleepMillis(dwMilliseconds);
}
