// The CDateTimeCtrl wrapper.
#include "platform/mfc/CDateTimeCtrl.h"

// Converts between CTime and the SYSTEMTIME that the date picker's messages use.
IMPLEMENT_DYNAMIC(CDateTimeCtrl, CWnd)

DWORD CDateTimeCtrl::GetTime(CTime& timeDest) const {
  SYSTEMTIME st = {};
  DWORD r = DWORD(SendMessage(DTM_GETSYSTEMTIME, 0, LPARAM(&st)));
  // Without a valid date, timeDest keeps its previous value, so callers must check the result.
  if (r == GDT_VALID) timeDest = CTime(st);
  return r;
}
BOOL CDateTimeCtrl::SetTime(const CTime& time) {
  SYSTEMTIME st = {};
  if (!time.GetAsSystemTime(st)) return FALSE;
  return BOOL(SendMessage(DTM_SETSYSTEMTIME, GDT_VALID, LPARAM(&st)));
}
BOOL CDateTimeCtrl::SetRange(const CTime* pMinRange, const CTime* pMaxRange) {
  SYSTEMTIME range[2] = {};
  WPARAM flags = 0;
  if (pMinRange && pMinRange->GetAsSystemTime(range[0])) flags |= GDTR_MIN;
  // A limit that is null or cannot be converted leaves its flag clear, so the control ignores that
  // slot.
  if (pMaxRange && pMaxRange->GetAsSystemTime(range[1])) flags |= GDTR_MAX;
  return BOOL(SendMessage(DTM_SETRANGE, flags, LPARAM(range)));
}
