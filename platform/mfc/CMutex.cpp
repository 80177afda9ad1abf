// Mutex wrapper.
#include "platform/mfc/CMutex.h"

#include "platform/win/WinSync.h"

// Creates the mutex handle in the constructor; a thread that acquired it several times must call
// Unlock as often.
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)

CMutex::CMutex(BOOL bInitiallyOwn, LPCTSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute) : CSyncObject(lpszName) {
  m_hObject = ::CreateMutexA(lpsaAttribute, bInitiallyOwn, lpszName);
}

BOOL CMutex::Unlock() { return ::ReleaseMutex(m_hObject); }
