// The CComboBox wrapper.
#include "platform/mfc/CComboBox.h"

// Each call turns into one control message sent to the combo box's window, with the reply cast to
// the method's return type. Nothing is cached, so the window must exist first, and failures come
// back as the control's own negative codes.
IMPLEMENT_DYNAMIC(CComboBox, CWnd)

int CComboBox::GetCount() const { return int(SendMessage(CB_GETCOUNT)); }
int CComboBox::AddString(LPCTSTR lpszString) { return int(SendMessage(CB_ADDSTRING, 0, LPARAM(lpszString))); }
int CComboBox::DeleteString(UINT nIndex) { return int(SendMessage(CB_DELETESTRING, nIndex)); }
void CComboBox::ResetContent() { SendMessage(CB_RESETCONTENT); }
int CComboBox::GetCurSel() const { return int(SendMessage(CB_GETCURSEL)); }
int CComboBox::SetCurSel(int nSelect) { return int(SendMessage(CB_SETCURSEL, WPARAM(nSelect))); }
int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
  return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(nIndexStart), LPARAM(lpszFind)));
}
void CComboBox::GetLBText(int nIndex, CString& rString) const {
  // The length excludes the terminating null, hence the extra character in the buffer below.
  int len = int(SendMessage(CB_GETLBTEXTLEN, WPARAM(nIndex)));
  rString.Empty();
  // A bad index gives a negative length; the caller then gets an empty string.
  if (len < 0) return;
  LPTSTR buf = rString.GetBuffer(len + 1);
  SendMessage(CB_GETLBTEXT, WPARAM(nIndex), LPARAM(buf));
  rString.ReleaseBuffer(len);
}
DWORD_PTR CComboBox::GetItemData(int nIndex) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(nIndex))); }
int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return int(SendMessage(CB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
}
