// A map from strings to untyped pointers (not owned). Iteration order: see CMap.h.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CMap.h"

class CMapStringToPtr : public CMap<CString, const CString&, void*, void*> {
  DECLARE_DYNCREATE(CMapStringToPtr)

 public:
  explicit CMapStringToPtr(INT_PTR nBlockSize = 10) : CMap<CString, const CString&, void*, void*>(nBlockSize) {}
};
