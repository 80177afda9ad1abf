// An array of MAPI property values by value: one property array per address entry of the
// recipient selection. The array holds the structures only; what their pointers designate
// belongs to whoever filled them.
#pragma once

#include "corelib/CIndexedArray.h"
#include "platform/mapi/MapiDefs.h"

class CSPropArray : public CIndexedArray<SPropValue> {
  DECLARE_DYNCREATE(CSPropArray)

 public:
  CSPropArray() = default;
};
