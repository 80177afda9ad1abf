// The values of a multi-valued binary property, each a byte buffer held by value.
#pragma once

#include "corelib/CBinaryValue.h"
#include "corelib/CIndexedArray.h"

class CBinaryArray : public CIndexedArray<CBinaryValue> {
  DECLARE_DYNCREATE(CBinaryArray)

 public:
  CBinaryArray() = default;
};
