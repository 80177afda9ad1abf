// Waits on several synchronisation objects at once (any or all) and releases what it took.
// Every object needs a kernel handle, so a CCriticalSection cannot take part: Lock then fails
// with WAIT_FAILED. The wake mask of the class library (waking for window messages) is not
// supported; a non-zero mask fails likewise.
#pragma once

#include <vector>

#include "platform/mfc/CSyncObject.h"

class CMultiLock {
 public:
  CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock = FALSE);
  ~CMultiLock();
  CMultiLock(const CMultiLock&) = delete;
  CMultiLock& operator=(const CMultiLock&) = delete;

  // The result of WaitForMultipleObjects over the objects' handles; the objects taken are
  // marked locked (all of them for a wait for all, else the one whose index is returned).
  DWORD Lock(DWORD dwTimeOut = INFINITE, BOOL bWaitForAll = TRUE, DWORD dwWakeMask = 0);
  // Unlocks every object this lock holds; TRUE when all were released.
  BOOL Unlock();
  BOOL Unlock(LONG lCount, LPLONG lPrevCount = NULL);
  BOOL IsLocked(DWORD dwItem) const;

 protected:
  BOOL UnlockHeld(bool counted, LONG lCount, LPLONG lPrevCount);

  std::vector<CSyncObject*> m_objects;
  std::vector<HANDLE> m_handles;
  std::vector<BOOL> m_locked;
};
