// An array of unsigned integers.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CArray.h"

class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNCREATE(CUIntArray)

 public:
  CUIntArray() = default;
};
