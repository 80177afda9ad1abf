// An array of object pointers; the array deletes none of them.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CArray.h"

class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_DYNCREATE(CObArray)

 public:
  CObArray() = default;
};
