#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/win/Clock.h"
#include "platform/win/KernelObject.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WinTime.h"

namespace {

// Polls `done` in real time for at most two seconds.
template <class F>
bool Eventually(F done) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class VirtualClock : public ::testing::Test {
 protected:
  void SetUp() override { platform::Clock::MakeVirtual(1700000000LL * 1000000); }
  void TearDown() override { platform::Clock::MakeReal(); }
};

TEST_F(VirtualClock, NinetySecondWaitOnAnEventTimesOutAtOnce) {
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  auto before = std::chrono::steady_clock::now();
  DWORD ticks = GetTickCount();
  EXPECT_EQ(WaitForSingleObject(ev, 90000), DWORD(WAIT_TIMEOUT));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_EQ(GetTickCount() - ticks, 90000u);

  ticks = GetTickCount();
  Sleep(30000);
  EXPECT_EQ(GetTickCount() - ticks, 30000u);
  CloseHandle(ev);
}

TEST(Events, AutoResetReleasesExactlyOneWaiterPerSet) {
  HANDLE ev = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  std::atomic<int> released{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      if (WaitForSingleObject(ev, 10000) == WAIT_OBJECT_0) ++released;
    });
  for (int expected = 1; expected <= 3; ++expected) {
    SetEvent(ev);
    ASSERT_TRUE(Eventually([&] { return released == expected; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(released, expected);
    EXPECT_EQ(WaitForSingleObject(ev, 0), DWORD(WAIT_TIMEOUT));  // taken by the one it released
  }
  for (auto& t : waiters) t.join();
  CloseHandle(ev);
}

TEST(Events, ManualResetAndPulse) {
  HANDLE manual = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> released{0};
  std::atomic<int> waiting{0};
  std::vector<std::thread> waiters;
  for (int i = 0; i < 3; ++i)
    waiters.emplace_back([&] {
      ++waiting;
      if (WaitForSingleObject(manual, 10000) == WAIT_OBJECT_0) ++released;
    });
  ASSERT_TRUE(Eventually([&] { return waiting == 3; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let them reach the wait
  EXPECT_TRUE(PulseEvent(manual));
  EXPECT_TRUE(Eventually([&] { return released == 3; }));
  for (auto& t : waiters) t.join();
  // A pulse with nobody waiting leaves the event reset; a set stays until reset.
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));
  SetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_OBJECT_0));
  ResetEvent(manual);
  EXPECT_EQ(WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));
  CloseHandle(manual);
}

TEST(Events, NamesOpenTheSameObject) {
  HANDLE a = CreateEventA(nullptr, TRUE, FALSE, "ZbTestEvent");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_SUCCESS));
  HANDLE b = CreateEventA(nullptr, FALSE, TRUE, "ZbTestEvent");
  EXPECT_EQ(GetLastError(), DWORD(ERROR_ALREADY_EXISTS));
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  SetEvent(b);
  EXPECT_EQ(WaitForSingleObject(a, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(CreateMutexA(nullptr, FALSE, "ZbTestEvent"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(a);
  CloseHandle(b);
}

TEST(Waits, AnyGivesLowestSignalledIndexAndAllTakesEverythingAtOnce) {
  HANDLE ev[3] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr),
                  CreateEventA(nullptr, TRUE, FALSE, nullptr)};
  EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), DWORD(WAIT_TIMEOUT));
  SetEvent(ev[2]);
  SetEvent(ev[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), DWORD(WAIT_OBJECT_0 + 1));  // takes the auto-reset one
  EXPECT_EQ(WaitForMultipleObjects(3, ev, FALSE, 0), DWORD(WAIT_OBJECT_0 + 2));

  // Wait-all with one missing takes nothing: the auto-reset event stays set.
  SetEvent(ev[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 50), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(ev[1], 0), DWORD(WAIT_OBJECT_0));

  SetEvent(ev[1]);
  std::thread late([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SetEvent(ev[0]);
  });
  EXPECT_EQ(WaitForMultipleObjects(3, ev, TRUE, 10000), DWORD(WAIT_OBJECT_0));
  late.join();
  EXPECT_EQ(WaitForSingleObject(ev[1], 0), DWORD(WAIT_TIMEOUT));
  for (HANDLE h : ev) CloseHandle(h);
}

TEST(Waits, BadArgumentsFail) {
  HANDLE ev = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  HANDLE twice[2] = {ev, ev};
  const struct {
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  } cases[] = {
      {0, twice, FALSE, ERROR_INVALID_PARAMETER},
      {MAXIMUM_WAIT_OBJECTS + 1, twice, FALSE, ERROR_INVALID_PARAMETER},
      {2, twice, TRUE, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), DWORD(WAIT_OBJECT_0));  // any: duplicates are fine
  CloseHandle(ev);
  EXPECT_EQ(WaitForSingleObject(ev, 0), WAIT_FAILED);  // closed
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(CloseHandle(ev));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_FALSE(SetEvent(nullptr));
}

// A kind of handle made elsewhere whose state changes unseen (like another process
// ending): waiters must re-check it by its poll interval.
class PolledFlag : public platform::KernelObject {
 public:
  const char* Kind() const override { return "PolledFlag"; }
  bool IsWaitable() const override { return true; }
  bool IsSignalledFor(DWORD) const override { return set; }
  uint32_t PollMillis() const override { return 5; }
  std::atomic<bool> set{false};
};

TEST(Waits, OtherKindsJoinTheHandleTable) {
  auto flag = std::make_shared<PolledFlag>();
  HANDLE h = platform::Kernel::Insert(flag);
  EXPECT_EQ(platform::Kernel::LookupAs<PolledFlag>(h), flag);
  EXPECT_EQ(platform::Kernel::LookupAs<PolledFlag>(nullptr), nullptr);
  HANDLE pair[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), h};
  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    flag->set = true;  // no Kernel::Update: only polling can see it
  });
  EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 10000), DWORD(WAIT_OBJECT_0 + 1));
  setter.join();
  EXPECT_TRUE(CloseHandle(h));
  EXPECT_EQ(platform::Kernel::LookupAs<PolledFlag>(h), nullptr);
  CloseHandle(pair[0]);

  HANDLE file_like = platform::Kernel::Insert(std::make_shared<PolledFlag>());
  EXPECT_EQ(GetThreadPriority(file_like), THREAD_PRIORITY_ERROR_RETURN);  // wrong kind
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  CloseHandle(file_like);
}

TEST(Mutexes, OwnerReentersOthersWaitAbandonedIsReported) {
  HANDLE m = CreateMutexA(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));  // the owner enters again
  DWORD other_result = 0, other_error = 0;
  std::thread other([&] {
    other_result = WaitForSingleObject(m, 0);
    other_error = ReleaseMutex(m) ? 0 : GetLastError();
  });
  other.join();
  EXPECT_EQ(other_result, DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(other_error, DWORD(ERROR_NOT_OWNER));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_FALSE(ReleaseMutex(m));  // released as often as taken

  // A thread that ends holding it abandons it; the next taker hears of it once.
  std::thread holder([&] { WaitForSingleObject(m, 0); });
  holder.join();
  HANDLE pair[2] = {CreateEventA(nullptr, TRUE, FALSE, nullptr), m};
  EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 1000), DWORD(WAIT_ABANDONED_0 + 1));
  EXPECT_TRUE(ReleaseMutex(m));
  EXPECT_EQ(WaitForSingleObject(m, 0), DWORD(WAIT_OBJECT_0));
  EXPECT_TRUE(ReleaseMutex(m));
  CloseHandle(pair[0]);
  CloseHandle(m);
}

DWORD WINAPI ReturnParameter(LPVOID p) { return DWORD(reinterpret_cast<uintptr_t>(p)); }

DWORD WINAPI EndThroughExitThread(LPVOID p) {
  *static_cast<DWORD*>(p) = GetCurrentThreadId();
  ExitThread(77);
}

TEST(Threads, ExitCodesIdsAndSuspension) {
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, reinterpret_cast<LPVOID>(uintptr_t(42)), CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());
  DWORD code = 0;
  EXPECT_EQ(WaitForSingleObject(t, 50), DWORD(WAIT_TIMEOUT));  // suspended: not run yet
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, DWORD(STILL_ACTIVE));
  EXPECT_EQ(ResumeThread(t), 1u);
  EXPECT_EQ(WaitForSingleObject(t, 10000), DWORD(WAIT_OBJECT_0));
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);

  DWORD seen_id = 0;
  t = CreateThread(nullptr, 64 * 1024, EndThroughExitThread, &seen_id, 0, &id);
  EXPECT_EQ(WaitForSingleObject(t, 10000), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(seen_id, id);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 77u);
  CloseHandle(t);

  EXPECT_FALSE(GetExitCodeThread(t, &code));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
}

TEST(Threads, PrioritiesAreRecorded) {
  HANDLE t = CreateThread(nullptr, 0, ReturnParameter, nullptr, CREATE_SUSPENDED, nullptr);
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_NORMAL);
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_IDLE));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_IDLE);
  EXPECT_FALSE(SetThreadPriority(t, 5));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  ResumeThread(t);
  WaitForSingleObject(t, 10000);
  CloseHandle(t);

  EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_LOWEST);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);

  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), DWORD(NORMAL_PRIORITY_CLASS));
  EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS));
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), DWORD(IDLE_PRIORITY_CLASS));
  EXPECT_FALSE(SetPriorityClass(GetCurrentProcess(), 0x1234));
  SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS);
}

TEST(CriticalSections, AreRecursiveAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  BOOL other_got_it = TRUE;
  std::thread([&] { other_got_it = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other_got_it);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    other_got_it = TryEnterCriticalSection(&cs);
    LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(other_got_it);

  int guarded = 0;
  LONG interlocked = 0;
  std::vector<std::thread> workers;
  for (int i = 0; i < 4; ++i)
    workers.emplace_back([&] {
      for (int k = 0; k < 5000; ++k) {
        EnterCriticalSection(&cs);
        ++guarded;
        LeaveCriticalSection(&cs);
        InterlockedIncrement(&interlocked);
      }
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(guarded, 20000);
  EXPECT_EQ(interlocked, 20000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValues) {
  LONG v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);
}

}  // namespace
