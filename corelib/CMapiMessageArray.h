// An array of messages held by value, such as the messages selected in Outlook.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CMapiMessage.h"

class CMapiMessageArray : public CIndexedArray<CMapiMessage> {
 public:
  CMapiMessageArray() = default;
};
