// Mail users held by value: the recipients of a message and the people of the address book.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CMailUser.h"

class CMailUserArray : public CIndexedArray<CMailUser> {
 public:
  CMailUserArray() = default;
};
