// One text held as an object, so that it can be the item data of a list line that is not a
// rule condition (the other lines of a rule's description).
#pragma once

#include "platform/mfc/Afx.h"

class CKLVExtraString : public CObject {
  DECLARE_DYNCREATE(CKLVExtraString)

 public:
  CKLVExtraString() = default;
  explicit CKLVExtraString(const CString& text) : m_strText(text) {}
  ~CKLVExtraString() override = default;

  CString m_strText;
};
