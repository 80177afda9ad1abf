// The handle table and the wait engine. One lock guards the state of every waitable object
// and the queue of waiting threads; whoever changes a state satisfies the waiters it frees,
// so an auto-reset event releases exactly one of them and waiters are served in order.
#include "platform/win/KernelObject.h"

#include <algorithm>
#include <condition_variable>
#include <list>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/win/Clock.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinThreads.h"

namespace platform {
namespace {

struct Waiter {
  DWORD thread_id;
  std::vector<std::shared_ptr<KernelObject>> objects;
  bool wait_all;
  bool done = false;
  DWORD result = WAIT_TIMEOUT;
};

struct KernelState {
  std::mutex table_mu;
  std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> table;
  uintptr_t next_handle = 0x1000;

  std::mutex mu;  // the kernel lock
  std::condition_variable cv;
  std::list<Waiter*> waiters;
  std::vector<std::weak_ptr<KernelObject>> thread_watchers;
};

// Never destroyed: threads may still end (and report it) while statics are torn down.
KernelState& State() {
  static KernelState* s = new KernelState();
  return *s;
}

bool TrySatisfyLocked(Waiter& w) {
  if (w.wait_all) {
    for (const auto& o : w.objects)
      if (!o->IsSignalledFor(w.thread_id)) return false;
    int abandoned = -1;
    for (size_t i = 0; i < w.objects.size(); ++i)
      if (w.objects[i]->Acquire(w.thread_id) && abandoned < 0) abandoned = int(i);
    w.result = abandoned >= 0 ? DWORD(WAIT_ABANDONED_0 + abandoned) : DWORD(WAIT_OBJECT_0);
    return true;
  }
  for (size_t i = 0; i < w.objects.size(); ++i) {
    if (!w.objects[i]->IsSignalledFor(w.thread_id)) continue;
    bool abandoned = w.objects[i]->Acquire(w.thread_id);
    w.result = DWORD((abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i);
    return true;
  }
  return false;
}

void ReleaseWaitersLocked(KernelState& s) {
  bool any = false;
  for (auto it = s.waiters.begin(); it != s.waiters.end();) {
    Waiter* w = *it;
    if (TrySatisfyLocked(*w)) {
      w->done = true;
      any = true;
      it = s.waiters.erase(it);
    } else {
      ++it;
    }
  }
  if (any) s.cv.notify_all();
}

}  // namespace

HANDLE Kernel::Insert(std::shared_ptr<KernelObject> object) {
  KernelState& s = State();
  std::lock_guard<std::mutex> lock(s.table_mu);
  uintptr_t h = s.next_handle;
  s.next_handle += 4;
  s.table[h] = std::move(object);
  return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<KernelObject> Kernel::Lookup(HANDLE handle) {
  if (handle == GetCurrentThread()) return CurrentThreadObject();
  KernelState& s = State();
  std::lock_guard<std::mutex> lock(s.table_mu);
  auto it = s.table.find(reinterpret_cast<uintptr_t>(handle));
  return it == s.table.end() ? nullptr : it->second;
}

bool Kernel::Close(HANDLE handle) {
  KernelState& s = State();
  std::shared_ptr<KernelObject> dropped;  // destroyed after the table lock is released
  {
    std::lock_guard<std::mutex> lock(s.table_mu);
    auto it = s.table.find(reinterpret_cast<uintptr_t>(handle));
    if (it == s.table.end()) return false;
    dropped = std::move(it->second);
    s.table.erase(it);
  }
  return true;
}

void Kernel::Update(const std::function<void()>& change, const std::function<void()>& after_release) {
  KernelState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  change();
  ReleaseWaitersLocked(s);
  if (after_release) after_release();
  s.cv.notify_all();  // WaitUntil callers check their own predicates
}

void Kernel::WatchThreadEnds(const std::shared_ptr<KernelObject>& object) {
  KernelState& s = State();
  std::lock_guard<std::mutex> lock(s.mu);
  auto& watchers = s.thread_watchers;
  // Forget objects already gone, so that making and dropping many mutexes costs nothing.
  watchers.erase(std::remove_if(watchers.begin(), watchers.end(), [](const auto& w) { return w.expired(); }),
                 watchers.end());
  watchers.push_back(object);
}

void Kernel::ThreadEnded(DWORD thread_id) {
  KernelState& s = State();
  std::vector<std::shared_ptr<KernelObject>> alive;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(s.mu);
    auto& watchers = s.thread_watchers;
    for (auto it = watchers.begin(); it != watchers.end();) {
      if (auto o = it->lock()) {
        o->OnThreadEnded(thread_id);
        alive.push_back(std::move(o));
        ++it;
      } else {
        it = watchers.erase(it);
      }
    }
    ReleaseWaitersLocked(s);
  }
}

void Kernel::WaitUntil(const std::function<bool()>& predicate) {
  KernelState& s = State();
  std::unique_lock<std::mutex> lock(s.mu);
  s.cv.wait(lock, predicate);
}

DWORD Kernel::Wait(const HANDLE* handles, DWORD count, BOOL wait_all, DWORD millis) {
  if (!handles || count == 0 || count > MAXIMUM_WAIT_OBJECTS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  Waiter w{GetCurrentThreadId(), {}, wait_all != FALSE};
  uint32_t poll = 0;
  for (DWORD i = 0; i < count; ++i) {
    auto o = Lookup(handles[i]);
    if (!o || !o->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    if (w.wait_all && std::find(w.objects.begin(), w.objects.end(), o) != w.objects.end()) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
    if (uint32_t p = o->PollMillis(); p && (!poll || p < poll)) poll = p;
    w.objects.push_back(std::move(o));
  }

  KernelState& s = State();
  std::unique_lock<std::mutex> lock(s.mu);
  if (TrySatisfyLocked(w)) return w.result;
  if (millis == 0) return WAIT_TIMEOUT;
  s.waiters.push_back(&w);
  auto done = [&w] { return w.done; };
  if (!poll) {
    Clock::WaitFor(s.cv, lock, millis, done);
  } else {
    // Objects whose state changes unseen are re-checked every `poll` milliseconds.
    uint64_t remaining = millis;
    while (!w.done) {
      const uint32_t slice = (millis == INFINITE || remaining > poll) ? poll : uint32_t(remaining);
      if (Clock::WaitFor(s.cv, lock, slice, done)) break;
      ReleaseWaitersLocked(s);
      if (w.done || millis == INFINITE) continue;
      remaining -= slice;
      if (remaining == 0) break;
    }
  }
  if (!w.done) {
    s.waiters.remove(&w);
    return WAIT_TIMEOUT;
  }
  return w.result;
}

}  // namespace platform

BOOL CloseHandle(HANDLE hObject) {
  if (hObject == GetCurrentThread() || hObject == GetCurrentProcess()) return TRUE;  // pseudo handles
  if (!platform::Kernel::Close(hObject)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return platform::Kernel::Wait(&hHandle, 1, FALSE, dwMilliseconds);
}

DWORD WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return platform::Kernel::Wait(lpHandles, nCount, bWaitAll, dwMilliseconds);
}
