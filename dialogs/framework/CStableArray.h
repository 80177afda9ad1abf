// An ordered array of records that never move: each record is allocated on its own, so a
// pointer to one stays valid until the array removes it or is destroyed. The dialog keeps its
// bindings, tab controls and pages in it, since pages are bound to the shadow values of the
// stored bindings while the window is open.
#pragma once

#include "platform/mfc/Afx.h"

template <class T>
class CStableArray {
 public:
  CStableArray() = default;
  CStableArray(const CStableArray&) = delete;
  CStableArray& operator=(const CStableArray&) = delete;
  ~CStableArray() { RemoveAll(); }

  INT_PTR GetSize() const { return m_Records.GetSize(); }
  T* GetAt(INT_PTR nIndex) const {
    return nIndex >= 0 && nIndex < m_Records.GetSize() ? static_cast<T*>(m_Records.GetAt(nIndex)) : NULL;
  }
  T& operator[](INT_PTR nIndex) const { return *GetAt(nIndex); }

  // Appends a default-constructed record and returns it.
  T* Add() {
    T* record = new T();
    m_Records.Add(record);
    return record;
  }

  void RemoveAll() {
    for (INT_PTR i = 0; i < m_Records.GetSize(); ++i) delete static_cast<T*>(m_Records.GetAt(i));
    m_Records.RemoveAll();
  }

 private:
  CPtrArray m_Records;
};
