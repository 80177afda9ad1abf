// A map from pointers to pointers (neither owned). Iteration order: see CMap.h.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CMap.h"

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  DECLARE_DYNCREATE(CMapPtrToPtr)

 public:
  explicit CMapPtrToPtr(INT_PTR nBlockSize = 10) : CMap<void*, void*, void*, void*>(nBlockSize) {}
};
