// An owning list of MAPI wrapper objects (subfolders, attachments, embedded messages,
// address-book containers) that creates its elements through their run-time class.
#pragma once

#include "platform/mfc/Afx.h"

// The property array every element derives from; callers that take elements out include its
// definition, this list needs only its name.
class CPropArray;

class CPropArrayList : public CObArray {
 public:
  CPropArrayList() = default;
  ~CPropArrayList() override;

  // The class that AddNew creates when it is given none.
  void SetElementClass(CRuntimeClass* pClass) { m_pElementClass = pClass; }
  // Creates an object through pClass, or through the element class when pClass is NULL,
  // appends it and returns it. NULL, with nothing appended, when there is no class or the
  // class cannot create objects.
  CObject* AddNew(CRuntimeClass* pClass = NULL);
  int GetCount() const { return int(CObArray::GetCount()); }
  // Element nIndex, or NULL outside 0 .. count-1 or when its pointer is not valid memory.
  template <class TElement = CPropArray>
  TElement* GetAt(int nIndex) const {
    return static_cast<TElement*>(GetObjectAt(nIndex));
  }
  CObject* GetObjectAt(int nIndex) const;
  // Deletes element nIndex and removes its slot; later elements move down. Nothing happens
  // outside 0 .. count-1.
  void DeleteAt(int nIndex);
  // Deletes the first element that is this object and removes its slot; nothing when the
  // object is not in the list.
  void Delete(const CObject* pElement);
  // Deletes every element, then empties the list.
  void DeleteAll();

 private:
  CRuntimeClass* m_pElementClass = NULL;
};
