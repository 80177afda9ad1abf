// A map from pointers (not owned) to 16-bit numbers. Iteration order: see CMap.h.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CMap.h"

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNCREATE(CMapPtrToWord)

 public:
  explicit CMapPtrToWord(INT_PTR nBlockSize = 10) : CMap<void*, void*, WORD, WORD>(nBlockSize) {}
};
