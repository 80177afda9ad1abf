// The class library's rich edit control: a CWnd over a "RichEdit20A" control (AfxInitRichEdit
// registers the class) with its messages as methods.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinRichEdit.h"

class CRichEditCtrl : public CWnd {
  DECLARE_DYNAMIC(CRichEditCtrl)

 public:
  CRichEditCtrl() = default;

  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  using CWnd::Create;
  // Return the number of characters read or the bytes written; es.dwError tells a stop.
  long StreamIn(int nFormat, EDITSTREAM& es);
  long StreamOut(int nFormat, EDITSTREAM& es);
  void SetSel(long nStartChar, long nEndChar);
  void GetSel(long& nStartChar, long& nEndChar) const;
  void ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo = FALSE);
  long GetTextLength() const;
  BOOL SetReadOnly(BOOL bReadOnly = TRUE);
  COLORREF SetBackgroundColor(BOOL bSysColor, COLORREF cr);
  DWORD SetEventMask(DWORD dwEventMask);
};
