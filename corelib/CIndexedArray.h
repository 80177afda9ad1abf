// The typed array of the system: elements of one type held by value in contiguous storage, in
// index order, with the operations of the class library's CArray. Growing may move the whole
// storage, so an element's address is valid only until the next change of size.
#pragma once

#include <new>
#include <type_traits>
#include <utility>

#include "platform/mfc/Afx.h"

// Elements are constructed in place when the size grows and destroyed in place, in index
// order, when it shrinks or the array is emptied or destroyed. An array of pointers owns only
// the pointers. When the storage moves, elements are moved into the new storage, so an element
// type needs a move constructor (a CObject-derived element declares one, since CObject's copy
// is deleted); Add, SetAt and InsertAt of a value also need its copy.
template <class T>
class CIndexedArray : public CObject {
 public:
  CIndexedArray() = default;
  CIndexedArray(CIndexedArray&& other) noexcept : CObject() { TakeFrom(other); }
  CIndexedArray& operator=(CIndexedArray&& other) noexcept {
    if (this != &other) {
      RemoveAll();
      TakeFrom(other);
    }
    return *this;
  }
  ~CIndexedArray() override { RemoveAll(); }

  // ---- Size ----------------------------------------------------------------------------
  INT_PTR GetSize() const { return m_nSize; }
  INT_PTR GetCount() const { return m_nSize; }
  BOOL IsEmpty() const { return m_nSize == 0; }
  INT_PTR GetUpperBound() const { return m_nSize - 1; }

  // Grows (default-constructing the new elements) or shrinks (destroying the surplus ones) to
  // nNewSize. nGrowBy >= 0 sets the number of slots added when the storage must grow; 0 lets
  // the array choose. A size of 0 also frees the storage.
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    if (nNewSize < 0) ::platform::FatalMisuse("CIndexedArray::SetSize with a negative size", __FILE__, __LINE__);
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize == 0) {
      RemoveAll();
      return;
    }
    if (nNewSize > m_nMaxSize) Reallocate(GrownCapacity(nNewSize));
    while (m_nSize < nNewSize) {
      ::new (static_cast<void*>(m_pData + m_nSize)) T();
      ++m_nSize;
    }
    DestroyFrom(nNewSize);
  }

  // Gives back the slots above the size.
  void FreeExtra() {
    if (m_nSize == m_nMaxSize) return;
    if (m_nSize == 0) {
      RemoveAll();
      return;
    }
    Reallocate(m_nSize);
  }

  // Destroys every element in index order and frees the storage.
  void RemoveAll() {
    DestroyFrom(0);
    ::operator delete(static_cast<void*>(m_pData), std::align_val_t(alignof(T)));
    m_pData = NULL;
    m_nMaxSize = 0;
  }

  // ---- Access (an index outside 0 .. size-1 is a fault of the caller) -------------------
  const T& GetAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
  T& GetAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
  T& ElementAt(INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
  const T& ElementAt(INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
  T& operator[](INT_PTR nIndex) { return m_pData[Checked(nIndex)]; }
  const T& operator[](INT_PTR nIndex) const { return m_pData[Checked(nIndex)]; }
  void SetAt(INT_PTR nIndex, const T& newElement) { m_pData[Checked(nIndex)] = newElement; }
  // The first element; NULL when the array has no storage.
  T* GetData() { return m_pData; }
  const T* GetData() const { return m_pData; }

  // ---- Adding and removing --------------------------------------------------------------
  // Sets element nIndex, growing the array first when it is not there yet.
  void SetAtGrow(INT_PTR nIndex, const T& newElement) {
    if (nIndex < 0) ::platform::FatalMisuse("CIndexedArray::SetAtGrow with a negative index", __FILE__, __LINE__);
    T copy(newElement);  // newElement may live in the storage that growing moves
    if (nIndex >= m_nSize) SetSize(nIndex + 1);
    m_pData[nIndex] = std::move(copy);
  }
  // Appends a copy of the element; returns its index.
  INT_PTR Add(const T& newElement) { return Add(T(newElement)); }
  INT_PTR Add(T&& newElement) {
    T moved(std::move(newElement));  // newElement may live in the storage that growing moves
    if (m_nSize + 1 > m_nMaxSize) Reallocate(GrownCapacity(m_nSize + 1));
    ::new (static_cast<void*>(m_pData + m_nSize)) T(std::move(moved));
    return m_nSize++;
  }
  // Appends copies of the other array's elements; returns the index of the first of them.
  INT_PTR Append(const CIndexedArray& src) {
    INT_PTR nOldSize = m_nSize;
    if (&src == this) {
      for (INT_PTR i = 0; i < nOldSize; ++i) Add(T(m_pData[i]));
    } else {
      for (INT_PTR i = 0; i < src.m_nSize; ++i) Add(src.m_pData[i]);
    }
    return nOldSize;
  }
  // This array becomes a copy of the other.
  void Copy(const CIndexedArray& src) {
    if (&src == this) return;
    RemoveAll();
    Append(src);
  }

  // Puts nCount copies of the element at nIndex; the elements from nIndex on move up. An index
  // past the end grows the array up to it first.
  void InsertAt(INT_PTR nIndex, const T& newElement, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount < 0) ::platform::FatalMisuse("CIndexedArray::InsertAt out of range", __FILE__, __LINE__);
    if (nCount == 0) return;
    T copy(newElement);
    if (nIndex >= m_nSize) {
      SetSize(nIndex + nCount);
      for (INT_PTR i = nIndex; i < nIndex + nCount; ++i) m_pData[i] = copy;
      return;
    }
    if (m_nSize + nCount > m_nMaxSize) Reallocate(GrownCapacity(m_nSize + nCount));
    // Move the tail up from the back, leaving raw slots at nIndex .. nIndex+nCount-1.
    for (INT_PTR i = m_nSize - 1; i >= nIndex; --i) {
      ::new (static_cast<void*>(m_pData + i + nCount)) T(std::move(m_pData[i]));
      m_pData[i].~T();
    }
    for (INT_PTR i = nIndex; i < nIndex + nCount; ++i) ::new (static_cast<void*>(m_pData + i)) T(copy);
    m_nSize += nCount;
  }

  // Destroys nCount elements from nIndex on; the later elements move down.
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize)
      ::platform::FatalMisuse("CIndexedArray::RemoveAt out of range", __FILE__, __LINE__);
    for (INT_PTR i = nIndex; i < nIndex + nCount; ++i) m_pData[i].~T();
    for (INT_PTR i = nIndex + nCount; i < m_nSize; ++i) {
      ::new (static_cast<void*>(m_pData + i - nCount)) T(std::move(m_pData[i]));
      m_pData[i].~T();
    }
    m_nSize -= nCount;
  }

 private:
  INT_PTR Checked(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= m_nSize) ::platform::FatalMisuse("CIndexedArray index out of range", __FILE__, __LINE__);
    return nIndex;
  }

  // The class library's growth rule: the grow-by step, or when it is 0 an eighth of the size
  // (at least 4, at most 1024), and never less than what is asked for.
  INT_PTR GrownCapacity(INT_PTR nNeeded) const {
    if (m_pData == NULL) return nNeeded > m_nGrowBy ? nNeeded : m_nGrowBy;
    INT_PTR nGrowBy = m_nGrowBy;
    if (nGrowBy == 0) {
      nGrowBy = m_nSize / 8;
      nGrowBy = nGrowBy < 4 ? 4 : (nGrowBy > 1024 ? 1024 : nGrowBy);
    }
    INT_PTR nNewMax = m_nMaxSize + nGrowBy;
    return nNeeded > nNewMax ? nNeeded : nNewMax;
  }

  // Moves the elements into new storage of nNewMax slots and frees the old storage.
  void Reallocate(INT_PTR nNewMax) {
    static_assert(std::is_move_constructible_v<T>,
                  "an element of CIndexedArray needs a move constructor: growing moves the storage");
    T* pNew = static_cast<T*>(::operator new(sizeof(T) * size_t(nNewMax), std::align_val_t(alignof(T))));
    for (INT_PTR i = 0; i < m_nSize; ++i) {
      ::new (static_cast<void*>(pNew + i)) T(std::move(m_pData[i]));
      m_pData[i].~T();
    }
    ::operator delete(static_cast<void*>(m_pData), std::align_val_t(alignof(T)));
    m_pData = pNew;
    m_nMaxSize = nNewMax;
  }

  // Destroys the elements from nFirst to the end, in index order.
  void DestroyFrom(INT_PTR nFirst) {
    for (INT_PTR i = nFirst; i < m_nSize; ++i) m_pData[i].~T();
    if (nFirst < m_nSize) m_nSize = nFirst;
  }

  void TakeFrom(CIndexedArray& other) {
    m_pData = other.m_pData;
    m_nSize = other.m_nSize;
    m_nMaxSize = other.m_nMaxSize;
    m_nGrowBy = other.m_nGrowBy;
    other.m_pData = NULL;
    other.m_nSize = 0;
    other.m_nMaxSize = 0;
  }

  T* m_pData = NULL;
  INT_PTR m_nSize = 0;
  INT_PTR m_nMaxSize = 0;
  INT_PTR m_nGrowBy = 0;
};
