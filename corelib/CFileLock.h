// A lock between threads and programs: held while this object keeps its lock file open
// without sharing. A holder that ends, also when killed, lets go of it.
#pragma once

#include "corelib/CStatusMessage.h"
#include "platform/win/WinTypes.h"

class CFileLock {
 public:
  CFileLock() = default;
  ~CFileLock() { Unlock(); }
  CFileLock(const CFileLock&) = delete;
  CFileLock& operator=(const CFileLock&) = delete;

  // Takes the lock of the file at the path (made when missing), waiting at most dwMillis for
  // another holder; FALSE when it was held that long (IsHeldElsewhere) or the file cannot be
  // opened or made (m_Status says why).
  BOOL Lock(LPCTSTR pszPath, DWORD dwMillis);
  void Unlock();
  BOOL IsLocked() const { return m_hFile != INVALID_HANDLE_VALUE; }
  // Whether the last Lock failed only because another holder kept the file.
  BOOL IsHeldElsewhere() const { return m_bHeldElsewhere; }

  CStatusMessage m_Status;

 private:
  HANDLE m_hFile = INVALID_HANDLE_VALUE;
  BOOL m_bHeldElsewhere = FALSE;
};
