// Owning list of wrapper objects created through their run-time class.
#include "corelib/CPropArrayList.h"

#include "corelib/StringUtils.h"

CPropArrayList::~CPropArrayList() { DeleteAll(); }

CObject* CPropArrayList::AddNew(CRuntimeClass* pClass) {
  CRuntimeClass* pCreateClass = pClass != NULL ? pClass : m_pElementClass;
  if (pCreateClass == NULL) return NULL;
  CObject* pElement = pCreateClass->CreateObject();
  if (pElement != NULL) Add(pElement);
  return pElement;
}

CObject* CPropArrayList::GetObjectAt(int nIndex) const {
  if (nIndex < 0 || nIndex >= GetCount()) return NULL;
  CObject* pElement = CObArray::GetAt(nIndex);
  return IsValidObjectPointer(pElement) ? pElement : NULL;
}

void CPropArrayList::DeleteAt(int nIndex) {
  if (nIndex < 0 || nIndex >= GetCount()) return;
  // GetObjectAt gives NULL for an element whose pointer fails the check, and deleting NULL does
  // nothing, so such a slot is still removed without touching its memory.
  delete GetObjectAt(nIndex);
  RemoveAt(nIndex);
}

void CPropArrayList::Delete(const CObject* pElement) {
  for (int i = 0; i < GetCount(); ++i) {
    // Only addresses are compared, so pElement itself is not read here.
    if (CObArray::GetAt(i) == pElement) {
      DeleteAt(i);
      return;
    }
  }
}

void CPropArrayList::DeleteAll() {
  // The slots keep their old pointers until RemoveAll below, so nothing may read the list while
  // this loop runs.
  for (int i = 0; i < GetCount(); ++i) delete GetObjectAt(i);
  RemoveAll();
}
