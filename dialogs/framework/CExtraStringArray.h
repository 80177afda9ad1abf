// An array of objects that owns its elements: emptying or destroying it deletes each one
// through its virtual destructor. Holds the item data of a rule description's plain lines.
#pragma once

#include "dialogs/framework/CKLVExtraString.h"
#include "platform/mfc/CPtrArray.h"

class CExtraStringArray : public CPtrArray {
 public:
  CExtraStringArray() = default;
  CExtraStringArray(CExtraStringArray&& other) noexcept;
  CExtraStringArray(const CExtraStringArray&) = delete;
  CExtraStringArray& operator=(const CExtraStringArray&) = delete;
  ~CExtraStringArray() override;

  // Appends a new object holding a copy of the text; the array owns it.
  CKLVExtraString* AddString(const CString& text);
  // Deletes every element and empties the array.
  void RemoveAll();
};
