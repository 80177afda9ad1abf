// An array of strings.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CArray.h"
#include "platform/mfc/CString.h"

class CStringArray : public CArray<CString, const CString&> {
  DECLARE_DYNCREATE(CStringArray)

 public:
  CStringArray() = default;
};
