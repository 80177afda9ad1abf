// An array of 32-bit unsigned numbers.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CArray.h"

class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_DYNCREATE(CDWordArray)

 public:
  CDWordArray() = default;
};
