// One value of a list line: a text, a number, a time or a size, shown by the type; a second
// number, bytes and strings travel with it unseen.
#pragma once

#include "corelib/CBinaryValue.h"
#include "dialogs/framework/CListColumn.h"
#include "platform/mfc/CStringArray.h"
#include "platform/mfc/CTime.h"

class CListCell {
 public:
  CListCell();
  CListCell(CListCell&& other) noexcept;
  virtual ~CListCell() = default;

  // Takes type, text, time, both numbers and the bytes of the other cell.
  virtual void Copy(const CListCell& other);

  int m_nType;
  CString m_Text;
  CTime m_Time;
  int m_nValue;
  int m_nValue2;
  CBinaryValue m_Binary;
  CStringArray m_Strings;
};
