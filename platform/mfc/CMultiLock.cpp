// Lock over several synchronisation objects.
#include "platform/mfc/CMultiLock.h"

#include "platform/win/WinErrors.h"

// Keeps objects, handles and held flags in three vectors matched by index. Lock waits on the
// handles and flags what it acquired; both Unlock forms and the destructor go through UnlockHeld,
// which releases only flagged entries, so a second call skips what is already released.
CMultiLock::CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock)
    : m_objects(ppObjects, ppObjects + dwCount), m_locked(dwCount, FALSE) {
  for (CSyncObject* o : m_objects) m_handles.push_back(o ? o->m_hObject : NULL);
  if (bInitialLock) Lock();
}

CMultiLock::~CMultiLock() { Unlock(); }

DWORD CMultiLock::Lock(DWORD dwTimeOut, BOOL bWaitForAll, DWORD dwWakeMask) {
  for (HANDLE h : m_handles) {
    if (!h || dwWakeMask) {
      ::SetLastError(ERROR_INVALID_PARAMETER);
      return WAIT_FAILED;
    }
  }
  const DWORD count = DWORD(m_handles.size());
  DWORD result = ::WaitForMultipleObjects(count, m_handles.data(), bWaitForAll, dwTimeOut);
  // An index equal to count means nothing was acquired, as after a timeout. An abandoned mutex
  // still counts as acquired: WAIT_ABANDONED_0 + 1 gives index 1.
  DWORD index = count;
  if (result < WAIT_OBJECT_0 + count)
    index = result - WAIT_OBJECT_0;
  else if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + count)
    index = result - WAIT_ABANDONED_0;
  if (index < count) {
    if (bWaitForAll)
      m_locked.assign(count, TRUE);
    else
      m_locked[index] = TRUE;
  }
  return result;
}

BOOL CMultiLock::Unlock() { return UnlockHeld(false, 0, NULL); }

BOOL CMultiLock::Unlock(LONG lCount, LPLONG lPrevCount) { return UnlockHeld(true, lCount, lPrevCount); }

BOOL CMultiLock::UnlockHeld(bool counted, LONG lCount, LPLONG lPrevCount) {
  BOOL all = TRUE;
  for (size_t i = 0; i < m_objects.size(); ++i) {
    if (!m_locked[i]) continue;
    // A failed release keeps the flag set, so a later call tries that object again.
    m_locked[i] = !(counted ? m_objects[i]->Unlock(lCount, lPrevCount) : m_objects[i]->Unlock());
    if (m_locked[i]) all = FALSE;
  }
  return all;
}

BOOL CMultiLock::IsLocked(DWORD dwItem) const { return dwItem < m_locked.size() && m_locked[dwItem]; }
