// Threads over POSIX threads, with a kernel object per thread that is signalled when the
// thread ends and keeps its exit code and recorded priority.
#include "platform/win/WinThreads.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>

#include "platform/win/KernelObject.h"
#include "platform/win/WinErrors.h"

namespace platform {
namespace {

// Runs Windows-style threads on detached POSIX threads. CreateThread fills a ThreadObject, hands a
// reference to ThreadStart and waits until the new thread has recorded its id; that thread then
// waits for a suspend count of zero before calling the routine. When it leaves, by return or
// ExitThread, a guard marks the object finished under the kernel lock, which is what waiters and
// GetExitCodeThread look at. State private to a thread sits in a thread_local ThreadInfo, whose
// reference keeps the object alive while the thread runs.
class ThreadObject : public KernelObject {
 public:
  const char* Kind() const override { return "Thread"; }
  bool IsWaitable() const override { return true; }
  // The waiting thread's id is ignored: once finished is set it is not cleared again, so the
  // object stays signalled for everyone.
  bool IsSignalledFor(DWORD) const override { return finished; }

  // Guarded by the kernel lock (Kernel::Update / WaitUntil).
  DWORD thread_id = 0;
  bool started = false;
  bool finished = false;
  DWORD exit_code = STILL_ACTIVE;
  DWORD suspend_count = 0;

  // Atomic because the priority functions use it without taking the kernel lock.
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};

  // Both are set before the thread is created and not changed afterwards, so the new thread reads
  // them without the lock.
  LPTHREAD_START_ROUTINE routine = nullptr;
  LPVOID parameter = nullptr;
};

// What the kernel knows of the calling thread. Its destructor reports the end of a thread
// not started through CreateThread (threads of ours report it before they return).
struct ThreadInfo {
  DWORD thread_id = DWORD(::syscall(SYS_gettid));
  std::shared_ptr<ThreadObject> self;
  bool ours = false;
  bool end_reported = false;
  DWORD exit_code = 0;

  // Runs twice for a thread of ours, from EndGuard and again from the destructor; the flag makes
  // the second call do nothing. The kernel hears of the end before finished is set, so whoever
  // wakes on the thread's handle finds that already done.
  void ReportEnd() {
    if (end_reported) return;
    end_reported = true;
    Kernel::ThreadEnded(thread_id);
    if (self) {
      auto obj = self;
      DWORD code = exit_code;
      Kernel::Update([&] {
        obj->exit_code = code;
        obj->finished = true;
      });
    }
  }
  ~ThreadInfo() { ReportEnd(); }
};

// Built on a thread's first call, so a foreign thread that never gets here has no end reported.
ThreadInfo& Current() {
  thread_local ThreadInfo info;
  return info;
}

std::atomic<DWORD> g_priority_class{NORMAL_PRIORITY_CLASS};
// Threads made by CreateThread whose routine has not yet returned.
std::atomic<long> g_running_threads{0};

// Reports the end of a thread of ours however it leaves its routine (return or ExitThread).
struct EndGuard {
  ~EndGuard() { Current().ReportEnd(); }
};

extern "C" void* ThreadStart(void* arg) {
  auto* holder = static_cast<std::shared_ptr<ThreadObject>*>(arg);
  // Takes over the reference that CreateThread put on the heap, then frees its holder.
  std::shared_ptr<ThreadObject> self = std::move(*holder);
  delete holder;
  ThreadInfo& info = Current();
  info.self = self;
  info.ours = true;
  // Must come before the wait on the suspend count: CreateThread blocks until started is set, so a
  // suspended thread that reported later would block its creator for good.
  Kernel::Update([&] {
    self->thread_id = info.thread_id;
    self->started = true;
  });
  Kernel::WaitUntil([&] { return self->suspend_count == 0; });
  // Declared before EndGuard and so destroyed after it: the running count drops once the end has
  // been reported, not earlier.
  struct RunningGuard {
    ~RunningGuard() { --g_running_threads; }
  } running;
  EndGuard guard;
  // The result is stored before the guards run. When the routine calls ExitThread this assignment
  // is skipped, and the code stored there stands.
  info.exit_code = self->routine(self->parameter);
  return nullptr;
}

bool ValidThreadPriority(int p) {
  return (p >= THREAD_PRIORITY_LOWEST && p <= THREAD_PRIORITY_HIGHEST) || p == THREAD_PRIORITY_IDLE ||
         p == THREAD_PRIORITY_TIME_CRITICAL;
}

}  // namespace

// Gives a thread not made by CreateThread, such as the main one, an object on first use and
// returns the same one afterwards. No lock is needed to fill it, as no other thread can see it
// yet.
std::shared_ptr<KernelObject> CurrentThreadObject() {
  ThreadInfo& info = Current();
  if (!info.self) {
    auto obj = std::make_shared<ThreadObject>();
    obj->thread_id = info.thread_id;
    obj->started = true;
    info.self = obj;
  }
  return info.self;
}

long RunningThreadCount() { return g_running_threads.load(); }

}  // namespace platform

using platform::Kernel;
using platform::ThreadObject;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                    LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto obj = std::make_shared<ThreadObject>();
  obj->routine = lpStartAddress;
  obj->parameter = lpParameter;
  obj->suspend_count = (dwCreationFlags & CREATE_SUSPENDED) ? 1 : 0;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // Nobody joins these threads; their end is observed through the kernel object instead.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (dwStackSize) {
    // Raised to the minimum because pthread_attr_setstacksize refuses anything smaller.
    size_t size = dwStackSize < size_t(PTHREAD_STACK_MIN) ? size_t(PTHREAD_STACK_MIN) : dwStackSize;
    pthread_attr_setstacksize(&attr, size);
  }
  // Belongs to the new thread once pthread_create succeeds; only on failure is it deleted here.
  auto* holder = new std::shared_ptr<ThreadObject>(obj);
  pthread_t thread;
  // Counted before the thread exists, because a short routine could otherwise finish and decrement
  // first.
  ++platform::g_running_threads;
  int rc = pthread_create(&thread, &attr, platform::ThreadStart, holder);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    --platform::g_running_threads;
    delete holder;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The id is the new thread's own; wait for it to report in.
  Kernel::WaitUntil([&] { return obj->started; });
  if (lpThreadId) *lpThreadId = obj->thread_id;
  return Kernel::Insert(obj);
}

void ExitThread(DWORD dwExitCode) {
  // Stored before unwinding starts, because EndGuard reads it on the way out.
  platform::Current().exit_code = dwExitCode;
  pthread_exit(nullptr);
}

DWORD ResumeThread(HANDLE hThread) {
  auto obj = Kernel::LookupAs<ThreadObject>(hThread);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return DWORD(-1);
  }
  DWORD previous = 0;
  Kernel::Update([&] {
    previous = obj->suspend_count;
    // The test keeps the unsigned count from wrapping below 0. Resuming a suspended thread returns
    // 1 and releases it; a second call returns 0 and changes nothing.
    if (obj->suspend_count) --obj->suspend_count;
  });
  return previous;
}

BOOL GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto obj = Kernel::LookupAs<ThreadObject>(hThread);
  if (!obj || !lpExitCode) {
    SetLastError(obj ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A routine that itself returns 259 looks the same as a running thread here; waiting on the
  // handle tells them apart.
  Kernel::Update([&] { *lpExitCode = obj->finished ? obj->exit_code : DWORD(STILL_ACTIVE); });
  return TRUE;
}

BOOL SetThreadPriority(HANDLE hThread, int nPriority) {
  auto obj = Kernel::LookupAs<ThreadObject>(hThread);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!platform::ValidThreadPriority(nPriority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  obj->priority = nPriority;
  return TRUE;
}

int GetThreadPriority(HANDLE hThread) {
  auto obj = Kernel::LookupAs<ThreadObject>(hThread);
  if (!obj) {
    SetLastError(ERROR_INVALID_HANDLE);
    return THREAD_PRIORITY_ERROR_RETURN;
  }
  return obj->priority;
}

DWORD GetCurrentThreadId() { return platform::Current().thread_id; }

DWORD GetCurrentProcessId() { return DWORD(::getpid()); }

HANDLE GetCurrentThread() { return reinterpret_cast<HANDLE>(LONG_PTR(-2)); }

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(LONG_PTR(-1)); }

BOOL SetPriorityClass(HANDLE hProcess, DWORD dwPriorityClass) {
  if (hProcess != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Exactly one class is accepted; a combination such as 0x60 is refused and the recorded class
  // stays as it was.
  switch (dwPriorityClass) {
    case NORMAL_PRIORITY_CLASS:
    case IDLE_PRIORITY_CLASS:
    case HIGH_PRIORITY_CLASS:
    case REALTIME_PRIORITY_CLASS:
    case BELOW_NORMAL_PRIORITY_CLASS:
    case ABOVE_NORMAL_PRIORITY_CLASS:
      platform::g_priority_class = dwPriorityClass;
      return TRUE;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
  }
}

DWORD GetPriorityClass(HANDLE hProcess) {
  if (hProcess != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return platform::g_priority_class;
}
