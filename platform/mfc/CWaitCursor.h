// The class library's wait cursor: shows the system's busy cursor for the life of the object
// and puts the cursor it replaced back.
#pragma once

#include "platform/win/WinResources.h"

class CWaitCursor {
 public:
  CWaitCursor();
  ~CWaitCursor();
  CWaitCursor(const CWaitCursor&) = delete;
  CWaitCursor& operator=(const CWaitCursor&) = delete;

  // Shows the busy cursor again (after a box or window changed it).
  void Restore();

 private:
  HCURSOR m_hOldCursor;
};
