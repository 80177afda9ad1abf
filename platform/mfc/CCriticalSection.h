// A recursive lock within the process, over CRITICAL_SECTION. It has no kernel handle, so it
// cannot take part in a CMultiLock.
#pragma once

#include "platform/mfc/CSyncObject.h"
#include "platform/win/WinSync.h"

class CCriticalSection : public CSyncObject {
  DECLARE_DYNAMIC(CCriticalSection)

 public:
  CCriticalSection();
  ~CCriticalSection() override;

  operator CRITICAL_SECTION*() { return &m_sect; }

  BOOL Lock();
  // A critical section has no time-out: any dwTimeout waits until the lock is free.
  BOOL Lock(DWORD dwTimeout) override;
  BOOL Unlock() override;
  using CSyncObject::Unlock;

  CRITICAL_SECTION m_sect;
};
