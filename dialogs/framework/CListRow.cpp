// One line to add to a list control.
#include "dialogs/framework/CListRow.h"

CListRow::CListRow(INT_PTR nCells) : m_bKeepNA(0) { SetSize(nCells); }

CListCell* CListRow::GetCell(INT_PTR nIndex) { return nIndex >= 0 && nIndex < GetSize() ? &ElementAt(nIndex) : NULL; }

CListCell* CListRow::TypedCell(INT_PTR nIndex, int nType) {
  CListCell* pCell = GetCell(nIndex);
  if (pCell) pCell->m_nType = nType;
  return pCell;
}

BOOL CListRow::SetCellText(INT_PTR nIndex, const CString& text) {
  CListCell* pCell = TypedCell(nIndex, LIST_TEXT);
  if (pCell) pCell->m_Text = text;
  return pCell != NULL;
}

BOOL CListRow::SetCellNumber(INT_PTR nIndex, int nValue) {
  CListCell* pCell = TypedCell(nIndex, LIST_INTEGER);
  if (pCell) pCell->m_nValue = nValue;
  return pCell != NULL;
}

BOOL CListRow::SetCellTime(INT_PTR nIndex, const CTime& time) {
  CListCell* pCell = TypedCell(nIndex, LIST_DATETIME);
  if (pCell) pCell->m_Time = time;
  return pCell != NULL;
}

BOOL CListRow::SetCellSize(INT_PTR nIndex, int nBytes) {
  CListCell* pCell = TypedCell(nIndex, LIST_SIZE);
  if (pCell) pCell->m_nValue = nBytes;
  return pCell != NULL;
}
