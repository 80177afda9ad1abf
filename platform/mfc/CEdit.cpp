// The CEdit wrapper.
#include "platform/mfc/CEdit.h"

// Passes edit control operations on as window messages, so the window must already exist.
IMPLEMENT_DYNAMIC(CEdit, CWnd)

void CEdit::SetReadOnly(BOOL bReadOnly) { SendMessage(EM_SETREADONLY, bReadOnly); }
void CEdit::SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
// By the control's convention, 0 and -1 select all the text.
void CEdit::SetSel(int nStartChar, int nEndChar) { SendMessage(EM_SETSEL, WPARAM(nStartChar), nEndChar); }
void CEdit::ReplaceSel(LPCTSTR lpszNewText) { SendMessage(EM_REPLACESEL, 0, LPARAM(lpszNewText)); }
