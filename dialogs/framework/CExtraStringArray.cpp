// The owning array of description line objects.
#include "dialogs/framework/CExtraStringArray.h"

CExtraStringArray::CExtraStringArray(CExtraStringArray&& other) noexcept : CPtrArray() {
  for (INT_PTR i = 0; i < other.GetSize(); ++i) Add(other.GetAt(i));
  // The base version empties the other array without deleting; its objects now belong to this one.
  other.CPtrArray::RemoveAll();
}

CExtraStringArray::~CExtraStringArray() { RemoveAll(); }

CKLVExtraString* CExtraStringArray::AddString(const CString& text) {
  CKLVExtraString* item = new CKLVExtraString(text);
  Add(item);
  return item;
}

void CExtraStringArray::RemoveAll() {
  // Elements are deleted as CObject, so whatever is added here must derive from it and come from
  // new.
  for (INT_PTR i = 0; i < GetSize(); ++i) delete static_cast<CObject*>(GetAt(i));
  CPtrArray::RemoveAll();
}
