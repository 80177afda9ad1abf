// One value of a list line.
#include "dialogs/framework/CListCell.h"

CListCell::CListCell() : m_nType(LIST_TEXT), m_Time(1979, 1, 1, 0, 0, 0), m_nValue(0), m_nValue2(0) {}

CListCell::CListCell(CListCell&& other) noexcept : CListCell() {
  Copy(other);
  for (INT_PTR i = 0; i < other.m_Strings.GetSize(); ++i) m_Strings.Add(other.m_Strings[i]);
}

void CListCell::Copy(const CListCell& other) {
  m_nType = other.m_nType;
  m_Text = other.m_Text;
  m_Time = other.m_Time;
  m_nValue = other.m_nValue;
  m_nValue2 = other.m_nValue2;
  m_Binary = other.m_Binary;
}
