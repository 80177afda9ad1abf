// The columns of a list control.
#include "dialogs/framework/CListColumnSet.h"

BOOL CListColumnSet::SetColumn(INT_PTR nIndex, int nType, const CString& name, int nWidth) {
  CListColumn* pColumn = GetColumn(nIndex);
  if (!pColumn) return FALSE;
  pColumn->m_nType = nType;
  pColumn->m_Name = name;
  pColumn->m_nWidth = nWidth;
  return TRUE;
}

CListColumn* CListColumnSet::GetColumn(INT_PTR nIndex) {
  return nIndex >= 0 && nIndex < GetSize() ? &ElementAt(nIndex) : NULL;
}
