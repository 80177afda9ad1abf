// An array of untyped pointers; the array owns none of what they point to.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CArray.h"

class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNCREATE(CPtrArray)

 public:
  CPtrArray() = default;
};
