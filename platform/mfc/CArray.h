// The class library's growable array: contiguous elements in index order. Element addresses
// stay valid until the size next changes. An index outside the array is a programming fault
// that would corrupt memory; it is reported and the program stops.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/mfc/AfxCore.h"
#include "platform/mfc/CObject.h"

template <typename TYPE, typename ARG_TYPE = const TYPE&>
class CArray : public CObject {
 public:
  CArray() = default;
  // Not copyable, as in the class library, but movable, so that arrays can be held by value
  // in containers that move their elements when they grow.
  CArray(CArray&& other) noexcept : CObject(), m_data(std::move(other.m_data)), m_nGrowBy(other.m_nGrowBy) {}
  CArray& operator=(CArray&& other) noexcept {
    if (this != &other) {
      m_data = std::move(other.m_data);
      m_nGrowBy = other.m_nGrowBy;
    }
    return *this;
  }

  INT_PTR GetSize() const { return INT_PTR(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }

  // New elements are value-initialised (0 for numbers and pointers). nGrowBy sets how many
  // spare elements a later growth reserves; -1 keeps the current setting (by default an
  // eighth of the size, at least 4 and at most 1024).
  void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) {
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize < 0) platform::FatalMisuse("negative array size", __FILE__, __LINE__);
    Reserve(nNewSize);
    m_data.resize(size_t(nNewSize));
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() {
    m_data.clear();
    m_data.shrink_to_fit();
  }

  const TYPE& GetAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
  TYPE& GetAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
  void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[Checked(nIndex)] = newElement; }
  const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[Checked(nIndex)]; }
  TYPE& ElementAt(INT_PTR nIndex) { return m_data[Checked(nIndex)]; }
  const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
  TYPE& operator[](INT_PTR nIndex) { return GetAt(nIndex); }
  const TYPE* GetData() const { return m_data.empty() ? NULL : m_data.data(); }
  TYPE* GetData() { return m_data.empty() ? NULL : m_data.data(); }

  // Grows the array when nIndex is past the end.
  void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement) {
    TYPE copy(newElement);  // newElement may live in this array
    if (nIndex < 0) platform::FatalMisuse("negative array index", __FILE__, __LINE__);
    if (nIndex >= GetSize()) SetSize(nIndex + 1);
    m_data[size_t(nIndex)] = std::move(copy);
  }
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR index = GetSize();
    SetAtGrow(index, newElement);
    return index;
  }
  // Returns the index of the first appended element.
  INT_PTR Append(const CArray& src) {
    INT_PTR old = GetSize();
    std::vector<TYPE> copy(src.m_data);  // src may be this array
    Reserve(old + INT_PTR(copy.size()));
    m_data.insert(m_data.end(), copy.begin(), copy.end());
    return old;
  }
  void Copy(const CArray& src) {
    if (&src != this) m_data = src.m_data;
  }

  // Inserting past the end first grows the array to nIndex.
  void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1) {
    TYPE copy(newElement);
    if (nIndex < 0 || nCount < 0) platform::FatalMisuse("bad array insert", __FILE__, __LINE__);
    if (nIndex > GetSize()) SetSize(nIndex);
    Reserve(GetSize() + nCount);
    m_data.insert(m_data.begin() + nIndex, size_t(nCount), copy);
  }
  void InsertAt(INT_PTR nStartIndex, CArray* pNewArray) {
    if (pNewArray == NULL || pNewArray->IsEmpty()) return;
    std::vector<TYPE> copy(pNewArray->m_data);
    if (nStartIndex < 0) platform::FatalMisuse("bad array insert", __FILE__, __LINE__);
    if (nStartIndex > GetSize()) SetSize(nStartIndex);
    Reserve(GetSize() + INT_PTR(copy.size()));
    m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) {
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > GetSize())
      platform::FatalMisuse("array removal out of range", __FILE__, __LINE__);
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
  }

 private:
  size_t Checked(INT_PTR nIndex) const {
    if (nIndex < 0 || nIndex >= GetSize())
      platform::FatalMisuse("array index out of range", __FILE__, __LINE__);
    return size_t(nIndex);
  }
  // Growth in steps, as the class library does, rather than one element at a time.
  void Reserve(INT_PTR nNeeded) {
    if (size_t(nNeeded) <= m_data.capacity()) return;
    INT_PTR step = m_nGrowBy > 0 ? m_nGrowBy : std::clamp<INT_PTR>(GetSize() / 8, 4, 1024);
    m_data.reserve(size_t(std::max(nNeeded, INT_PTR(m_data.capacity()) + step)));
  }

  std::vector<TYPE> m_data;
  INT_PTR m_nGrowBy = 0;
};
