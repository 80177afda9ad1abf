// Folders held by value: the folders a window or tool works on, a rule's folder list, the
// roots of a folder map.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CMapiFolder.h"

class CMapiFolderArray : public CIndexedArray<CMapiFolder> {
 public:
  CMapiFolderArray() = default;
};
