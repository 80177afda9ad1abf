// Pointers to messages that live elsewhere (the archive pass, emptying the junk folder, the
// copy or move of one message): emptying or destroying the array leaves the messages alive.
#pragma once

#include "corelib/CIndexedArray.h"

class CMapiMessage;

class CMapiMessagePtrArray : public CIndexedArray<CMapiMessage*> {
 public:
  CMapiMessagePtrArray() = default;
};
