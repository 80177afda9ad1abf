// The list box wrapper.
#include "platform/mfc/CListBox.h"

// Turns each call into a list box message and returns the control's answer as a plain number. The
// items, their data and the selection live in the control, so nothing here needs to be kept in
// step with it. Failures come back as the control's negative codes, such as LB_ERR.
IMPLEMENT_DYNAMIC(CListBox, CWnd)

int CListBox::GetCount() const { return int(SendMessage(LB_GETCOUNT)); }
int CListBox::AddString(LPCTSTR lpszItem) { return int(SendMessage(LB_ADDSTRING, 0, LPARAM(lpszItem))); }
int CListBox::DeleteString(UINT nIndex) { return int(SendMessage(LB_DELETESTRING, nIndex)); }
void CListBox::ResetContent() { SendMessage(LB_RESETCONTENT); }

int CListBox::GetText(int nIndex, CString& rString) const {
  int len = int(SendMessage(LB_GETTEXTLEN, WPARAM(nIndex)));
  // A bad index makes the length negative; the string is emptied so that no old text remains.
  if (len < 0) {
    rString.Empty();
    return LB_ERR;
  }
  // The reported length leaves out the closing zero, hence the extra character.
  LPTSTR buf = rString.GetBuffer(len + 1);
  SendMessage(LB_GETTEXT, WPARAM(nIndex), LPARAM(buf));
  rString.ReleaseBuffer(len);
  return len;
}

int CListBox::GetCurSel() const { return int(SendMessage(LB_GETCURSEL)); }
int CListBox::SetCurSel(int nSelect) { return int(SendMessage(LB_SETCURSEL, WPARAM(nSelect))); }
int CListBox::GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT)); }
int CListBox::GetSel(int nIndex) const { return int(SendMessage(LB_GETSEL, WPARAM(nIndex))); }
// An nIndex of -1 applies the change to all items of a multiple-selection box.
int CListBox::SetSel(int nIndex, BOOL bSelect) { return int(SendMessage(LB_SETSEL, bSelect, nIndex)); }
int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
  return int(SendMessage(LB_FINDSTRING, WPARAM(nStartAfter), LPARAM(lpszItem)));
}
DWORD_PTR CListBox::GetItemData(int nIndex) const { return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(nIndex))); }
int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
  return int(SendMessage(LB_SETITEMDATA, WPARAM(nIndex), LPARAM(dwItemData)));
}

void CListBox::DrawItem(LPDRAWITEMSTRUCT) {}
