// A mutex kernel object owned by one thread at a time (see CreateMutexA in WinSync.h).
#pragma once

#include "platform/mfc/CSyncObject.h"

class CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)

 public:
  explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCTSTR lpszName = NULL, LPSECURITY_ATTRIBUTES lpsaAttribute = NULL);

  // Releases one level of ownership; FALSE when the calling thread does not own it.
  BOOL Unlock() override;
  using CSyncObject::Unlock;
};
