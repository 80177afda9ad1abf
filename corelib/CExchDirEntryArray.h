// The directory entries of one Exchange server, held by value.
#pragma once

#include "corelib/CExchDirEntry.h"
#include "corelib/CIndexedArray.h"

class CExchDirEntryArray : public CIndexedArray<CExchDirEntry> {
 public:
  CExchDirEntryArray() = default;
};
