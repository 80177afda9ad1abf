// One context the extension serves and the interfaces it offers there.
#pragma once

#include "platform/win/WinTypes.h"

struct CExtContextInfo {
  ULONG m_nContextId = 0;
  BOOL m_bCommands = FALSE;
  BOOL m_bMessageEvents = FALSE;
  BOOL m_bAttachedFileEvents = FALSE;
  BOOL m_bUserEvents = FALSE;
};
