// An event kernel object, manual or auto reset (see CreateEventA in WinSync.h). Lock waits
// for it; Unlock does nothing.
#pragma once

#include "platform/mfc/CSyncObject.h"

class CEvent : public CSyncObject {
  DECLARE_DYNAMIC(CEvent)

 public:
  // bInitiallyOwn: the event starts signalled.
  explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCTSTR lpszName = NULL,
                  LPSECURITY_ATTRIBUTES lpsaAttribute = NULL);

  BOOL SetEvent();
  BOOL PulseEvent();
  BOOL ResetEvent();
  BOOL Unlock() override;
  using CSyncObject::Unlock;
};
