#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/mfc/CCriticalSection.h"
#include "platform/mfc/CEvent.h"
#include "platform/mfc/CMultiLock.h"
#include "platform/mfc/CMutex.h"
#include "platform/mfc/CSingleLock.h"
#include "platform/mfc/CWinThread.h"
#include "platform/win/Clock.h"
#include "platform/win/WinSync.h"

namespace {

TEST(SyncObjects, SingleLockTimesOutOnTheVirtualClockAndUnlocksOnScopeExit) {
  platform::Clock::MakeVirtual(1700000000LL * 1000000);
  CEvent never;  // auto reset, not signalled
  CSingleLock lock(&never);
  auto before = std::chrono::steady_clock::now();
  EXPECT_FALSE(lock.Lock(90000));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
  EXPECT_FALSE(lock.IsLocked());
  platform::Clock::MakeReal();

  CMutex mutex;
  {
    CSingleLock held(&mutex, TRUE);
    EXPECT_TRUE(held.IsLocked());
    BOOL other = TRUE;
    std::thread([&] { other = CSingleLock(&mutex).Lock(0); }).join();
    EXPECT_FALSE(other);
    EXPECT_TRUE(held.Unlock());
    EXPECT_FALSE(held.IsLocked());
    EXPECT_TRUE(held.Lock(0));
  }
  BOOL after = FALSE;
  std::thread([&] {
    CSingleLock l(&mutex);
    after = l.Lock(0);
  }).join();
  EXPECT_TRUE(after);  // released by the destructor of `held`

  CCriticalSection section;
  CSingleLock s(&section, TRUE);
  EXPECT_TRUE(s.IsLocked());
}

TEST(SyncObjects, EventsAndMultiLock) {
  CEvent manual(FALSE, TRUE);
  CEvent automatic(TRUE);  // starts signalled
  CSyncObject* objects[] = {&manual, &automatic};
  CMultiLock multi(objects, 2);
  EXPECT_EQ(multi.Lock(0, TRUE), DWORD(WAIT_TIMEOUT));
  EXPECT_EQ(multi.Lock(0, FALSE), DWORD(WAIT_OBJECT_0 + 1));
  EXPECT_TRUE(multi.IsLocked(1));
  EXPECT_FALSE(multi.IsLocked(0));
  EXPECT_TRUE(multi.Unlock());
  manual.SetEvent();
  automatic.SetEvent();
  EXPECT_EQ(multi.Lock(0, TRUE), DWORD(WAIT_OBJECT_0));
  EXPECT_TRUE(multi.IsLocked(0) && multi.IsLocked(1));
  EXPECT_EQ(::WaitForSingleObject(automatic, 0), DWORD(WAIT_TIMEOUT));  // taken by the lock
  manual.ResetEvent();
  EXPECT_EQ(::WaitForSingleObject(manual, 0), DWORD(WAIT_TIMEOUT));

  CCriticalSection section;  // no handle: cannot be waited on with others
  CSyncObject* mixed[] = {&manual, &section};
  CMultiLock bad(mixed, 2);
  EXPECT_EQ(bad.Lock(0, FALSE), WAIT_FAILED);
}

struct Work {
  CEvent go{FALSE, TRUE};
  std::atomic<DWORD> thread_id{0};
  std::atomic<bool> saw_own_object{false};
};

UINT WaitForGo(LPVOID p) {
  auto* w = static_cast<Work*>(p);
  w->thread_id = ::GetCurrentThreadId();
  w->saw_own_object = AfxGetThread() != NULL;
  ::WaitForSingleObject(w->go, INFINITE);
  return 5;
}

TEST(WinThread, WorkerWithPriorityAndExitCode) {
  Work work;
  CWinThread* thread = AfxBeginThread(WaitForGo, &work, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
  ASSERT_NE(thread, nullptr);
  thread->m_bAutoDelete = FALSE;  // keep the handle to wait on it
  EXPECT_NE(thread->m_hThread, nullptr);
  EXPECT_NE(thread->m_nThreadID, 0u);
  EXPECT_EQ(thread->GetThreadPriority(), THREAD_PRIORITY_IDLE);
  EXPECT_EQ(work.thread_id, 0u);  // still suspended
  EXPECT_EQ(thread->ResumeThread(), 1u);
  EXPECT_EQ(::WaitForSingleObject(*thread, 100), DWORD(WAIT_TIMEOUT));
  work.go.SetEvent();
  ASSERT_EQ(::WaitForSingleObject(thread->m_hThread, 10000), DWORD(WAIT_OBJECT_0));
  EXPECT_EQ(work.thread_id, thread->m_nThreadID);
  EXPECT_TRUE(work.saw_own_object);
  DWORD code = 0;
  EXPECT_TRUE(::GetExitCodeThread(thread->m_hThread, &code));
  EXPECT_EQ(code, 5u);
  delete thread;
}

class CCountingThread : public CWinThread {
  DECLARE_DYNCREATE(CCountingThread)

 public:
  static std::atomic<int> destroyed;
  static CEvent* ran;
  ~CCountingThread() override { ++destroyed; }
  BOOL InitInstance() override {
    ran->SetEvent();
    return TRUE;
  }
};
std::atomic<int> CCountingThread::destroyed{0};
CEvent* CCountingThread::ran = nullptr;
IMPLEMENT_DYNCREATE(CCountingThread, CWinThread)

TEST(WinThread, AutoDeleteAndClassForm) {
  CEvent ran(FALSE, TRUE);
  CCountingThread::ran = &ran;
  CWinThread* thread = AfxBeginThread(RUNTIME_CLASS(CCountingThread));
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(::WaitForSingleObject(ran, 10000), DWORD(WAIT_OBJECT_0));
  // The thread deletes its own object when it ends (auto-delete is the default).
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (CCountingThread::destroyed == 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(CCountingThread::destroyed, 1);
  EXPECT_EQ(AfxBeginThread(RUNTIME_CLASS(CEvent)), nullptr);  // not a thread class

  // An object that adopts the calling thread (as the application object does) is found, and
  // closing its pseudo handle is harmless.
  EXPECT_EQ(AfxGetThread(), nullptr);
  {
    CWinThread adopted;
    adopted.m_hThread = ::GetCurrentThread();
    platform::SetCurrentWinThread(&adopted);
    EXPECT_EQ(AfxGetThread(), &adopted);
    platform::SetCurrentWinThread(NULL);
  }
}

}  // namespace
