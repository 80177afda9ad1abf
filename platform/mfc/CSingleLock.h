// Holds one synchronisation object locked for a scope: Lock/Unlock by hand, and unlocked
// by the destructor if still held.
#pragma once

#include "platform/mfc/CSyncObject.h"

class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
  ~CSingleLock();
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

  // TRUE when the object was acquired within dwTimeOut (or was already held by this lock).
  BOOL Lock(DWORD dwTimeOut = INFINITE);
  // TRUE when the lock is no longer held.
  BOOL Unlock();
  BOOL Unlock(LONG lCount, LPLONG lPrevCount = NULL);
  BOOL IsLocked() const { return m_bAcquired; }

 protected:
  CSyncObject* m_pObject;
  HANDLE m_hObject;
  BOOL m_bAcquired;
};
