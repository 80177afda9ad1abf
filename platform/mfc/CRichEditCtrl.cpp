// Rich edit messages as methods.
#include "platform/mfc/CRichEditCtrl.h"

// Creates the control and drives it by messages, with text, selection and event mask held by the
// control itself. Structures are passed by address, which works because SendMessage returns only
// after the control has used them.
IMPLEMENT_DYNAMIC(CRichEditCtrl, CWnd)

BOOL CRichEditCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(RICHEDIT_CLASSA, NULL, dwStyle, rect, pParentWnd, nID);
}

// The control calls the callback in es repeatedly during this call, so whatever its cookie refers
// to must stay valid until the return.
long CRichEditCtrl::StreamIn(int nFormat, EDITSTREAM& es) {
  return long(SendMessage(EM_STREAMIN, WPARAM(nFormat), LPARAM(&es)));
}

long CRichEditCtrl::StreamOut(int nFormat, EDITSTREAM& es) {
  return long(SendMessage(EM_STREAMOUT, WPARAM(nFormat), LPARAM(&es)));
}

void CRichEditCtrl::SetSel(long nStartChar, long nEndChar) {
  // A range of 0 to -1 selects the whole text.
  CHARRANGE range{LONG(nStartChar), LONG(nEndChar)};
  SendMessage(EM_EXSETSEL, 0, LPARAM(&range));
}

void CRichEditCtrl::GetSel(long& nStartChar, long& nEndChar) const {
  CHARRANGE range{0, 0};
  SendMessage(EM_EXGETSEL, 0, LPARAM(&range));
  nStartChar = range.cpMin;
  nEndChar = range.cpMax;
}

void CRichEditCtrl::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
  SendMessage(EM_REPLACESEL, WPARAM(bCanUndo), LPARAM(lpszNewText));
}

long CRichEditCtrl::GetTextLength() const { return long(SendMessage(WM_GETTEXTLENGTH)); }
BOOL CRichEditCtrl::SetReadOnly(BOOL bReadOnly) { return BOOL(SendMessage(EM_SETREADONLY, WPARAM(bReadOnly))); }
COLORREF CRichEditCtrl::SetBackgroundColor(BOOL bSysColor, COLORREF cr) {
  // With bSysColor non-zero the control uses the system window colour and ignores cr.
  return COLORREF(SendMessage(EM_SETBKGNDCOLOR, WPARAM(bSysColor), LPARAM(cr)));
}
DWORD CRichEditCtrl::SetEventMask(DWORD dwEventMask) {
  return DWORD(SendMessage(EM_SETEVENTMASK, 0, LPARAM(dwEventMask)));
}
