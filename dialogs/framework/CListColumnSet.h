// The columns of a list control, named for the layout they make: a set applied under the name
// of the set on show changes nothing.
#pragma once

#include "corelib/CIndexedArray.h"
#include "dialogs/framework/CListColumn.h"

class CListColumnSet : public CIndexedArray<CListColumn> {
 public:
  CListColumnSet() = default;

  // Type, header text and width of column nIndex; FALSE past the end.
  BOOL SetColumn(INT_PTR nIndex, int nType, const CString& name, int nWidth);
  // NULL past the end.
  CListColumn* GetColumn(INT_PTR nIndex);

  CString m_Name;
};
