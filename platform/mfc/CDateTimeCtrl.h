// The class library's date-time picker ("SysDateTimePick32"): a CWnd over the control with its messages as
// methods.
#pragma once

#include "platform/mfc/CTime.h"
#include "platform/mfc/CWnd.h"
#include "platform/win/WinCommCtrl.h"

class CDateTimeCtrl : public CWnd {
  DECLARE_DYNAMIC(CDateTimeCtrl)

 public:
  CDateTimeCtrl() = default;

  // GDT_VALID with the time, or GDT_NONE.
  DWORD GetTime(CTime& timeDest) const;
  BOOL SetTime(const CTime& time);
  BOOL SetRange(const CTime* pMinRange, const CTime* pMaxRange);
};
