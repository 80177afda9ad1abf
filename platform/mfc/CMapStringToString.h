// A map from strings to strings. Iteration order: see CMap.h.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CMap.h"

class CMapStringToString : public CMap<CString, const CString&, CString, const CString&> {
  DECLARE_DYNCREATE(CMapStringToString)

 public:
  explicit CMapStringToString(INT_PTR nBlockSize = 10) : CMap<CString, const CString&, CString, const CString&>(nBlockSize) {}
};
