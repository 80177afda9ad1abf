// An array of ints by value: the selected item indexes of the list windows.
#pragma once

#include "corelib/CIndexedArray.h"

class CIntArray : public CIndexedArray<int> {
  DECLARE_DYNCREATE(CIntArray)

 public:
  CIntArray() = default;
};
