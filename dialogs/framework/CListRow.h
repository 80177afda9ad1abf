// One line to add to a list control: cell i goes to column i of the columns on show.
#pragma once

#include "corelib/CIndexedArray.h"
#include "dialogs/framework/CListCell.h"

class CListRow : public CIndexedArray<CListCell> {
 public:
  // nCells empty text cells.
  explicit CListRow(INT_PTR nCells = 0);

  // FALSE past the end.
  BOOL SetCellText(INT_PTR nIndex, const CString& text);
  BOOL SetCellNumber(INT_PTR nIndex, int nValue);
  // Also for the other types: the cell takes the time (date and time) or the bytes (size).
  BOOL SetCellTime(INT_PTR nIndex, const CTime& time);
  BOOL SetCellSize(INT_PTR nIndex, int nBytes);
  CListCell* GetCell(INT_PTR nIndex);

  int m_bKeepNA;  // "N/A" is shown as it stands, not as an empty cell

 private:
  // Cell nIndex made of that type; NULL past the end.
  CListCell* TypedCell(INT_PTR nIndex, int nType);
};
