// A map from strings to object pointers (not owned). Iteration order: see CMap.h.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CMap.h"

class CMapStringToOb : public CMap<CString, const CString&, CObject*, CObject*> {
  DECLARE_DYNCREATE(CMapStringToOb)

 public:
  explicit CMapStringToOb(INT_PTR nBlockSize = 10) : CMap<CString, const CString&, CObject*, CObject*>(nBlockSize) {}
};
