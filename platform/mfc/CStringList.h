// A linked list of strings.
// Carries a run-time class record with dynamic creation.
#pragma once

#include "platform/mfc/CList.h"
#include "platform/mfc/CString.h"

class CStringList : public CList<CString, const CString&> {
  DECLARE_DYNCREATE(CStringList)

 public:
  explicit CStringList(INT_PTR nBlockSize = 10) : CList<CString, const CString&>(nBlockSize) {}
};
