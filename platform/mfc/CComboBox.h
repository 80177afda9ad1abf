// The class library's "COMBOBOX" control (drop-down list or editable): a CWnd over the control with its messages as
// methods.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinWindows.h"

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)

 public:
  CComboBox() = default;

  int GetCount() const;
  int AddString(LPCTSTR lpszString);
  int DeleteString(UINT nIndex);
  void ResetContent();
  int GetCurSel() const;
  int SetCurSel(int nSelect);
  int FindStringExact(int nIndexStart, LPCTSTR lpszFind) const;
  void GetLBText(int nIndex, CString& rString) const;
  DWORD_PTR GetItemData(int nIndex) const;
  int SetItemData(int nIndex, DWORD_PTR dwItemData);
};
