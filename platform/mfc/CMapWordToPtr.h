// A map from 16-bit numbers to pointers (not owned). Iteration order: see CMap.h.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CMap.h"

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNCREATE(CMapWordToPtr)

 public:
  explicit CMapWordToPtr(INT_PTR nBlockSize = 10) : CMap<WORD, WORD, void*, void*>(nBlockSize) {}
};
