// One item of the client's selection as the callback reports it.
#pragma once

#include "corelib/CBinaryValue.h"
#include "platform/mfc/Afx.h"

struct CSelectedItem {
  CBinaryValue m_EntryId;
  ULONG m_nObjectType = 0;
  CString m_strMessageClass;
  ULONG m_nMessageFlags = 0;
};
