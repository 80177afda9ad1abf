// The base of the class library's synchronisation objects: a kernel handle (NULL for a
// critical section) that Lock waits on and the destructor closes.
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/win/WinHandles.h"

class CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)

 public:
  explicit CSyncObject(LPCTSTR pstrName);
  ~CSyncObject() override;

  operator HANDLE() const { return m_hObject; }

  // TRUE when the wait on m_hObject succeeds within dwTimeout (an abandoned mutex counts).
  virtual BOOL Lock(DWORD dwTimeout = INFINITE);
  virtual BOOL Unlock() = 0;
  virtual BOOL Unlock(LONG lCount, LPLONG lpPrevCount = NULL);

  HANDLE m_hObject;
};
