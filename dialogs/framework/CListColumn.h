// One column of a list control: its type (which sets the alignment, the display text of its
// cells and the sort key), width, header text, visibility, display order and the sub-item it
// was given when the columns were applied.
#pragma once

#include "platform/mfc/Afx.h"

// Types of columns and cells.
enum ListCellType {
  LIST_TEXT = 0,
  LIST_INTEGER = 1,
  LIST_DATETIME = 2,
  LIST_SIZE = 4,  // bytes, shown in kilobytes
};

class CListColumn {
 public:
  CListColumn();

  // Integer and size columns are right-aligned.
  BOOL IsRightAligned() const { return m_nType == LIST_INTEGER || m_nType == LIST_SIZE; }

  int m_nType;
  int m_nWidth;
  CString m_Name;
  int m_bVisible;
  int m_nOrder;  // -1: no order
  int m_nSubItem;
};
