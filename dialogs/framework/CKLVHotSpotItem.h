// An item the hot-spot list box draws as one line: its text, with the hot spot between "%"
// signs, and whether it is complete (its hot spots drawn blue) or still wants a value (red).
// The rule conditions implement it, so the framework draws them without knowing any rule.
#pragma once

#include "platform/mfc/Afx.h"

class CKLVHotSpotItem : public CObject {
  DECLARE_DYNAMIC(CKLVHotSpotItem)

 public:
  ~CKLVHotSpotItem() override = default;

  // The line as drawn, before the "$" signs are removed; *pbComplete (when given) tells
  // whether the item holds all it needs.
  virtual CString GetHotSpotLine(BOOL* pbComplete) = 0;
};
