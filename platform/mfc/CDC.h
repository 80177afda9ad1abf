// The class library's device context over the recording GDI. A CDC made by FromHandle wraps a
// context it does not own (the hDC of WM_DRAWITEM); CPaintDC and CClientDC get and release
// their own.
#pragma once

#include "platform/mfc/CBrush.h"
#include "platform/mfc/CFont.h"
#include "platform/mfc/CSize.h"
#include "platform/mfc/CString.h"

class CDC : public CObject {
  DECLARE_DYNAMIC(CDC)

 public:
  CDC() = default;
  ~CDC() override;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A wrapper of a context the caller does not own; it lives as long as the process.
  static CDC* FromHandle(HDC hDC);

  HDC m_hDC = NULL;
  operator HDC() const { return m_hDC; }
  HDC GetSafeHdc() const { return m_hDC; }
  BOOL Attach(HDC hDC);
  HDC Detach();
  // A memory context of its own, deleted with the object.
  BOOL CreateCompatibleDC(CDC* pDC);
  BOOL DeleteDC();

  // Return the object they replace (a wrapper that lives as long as the process).
  CFont* SelectObject(CFont* pFont);
  CBrush* SelectObject(CBrush* pBrush);
  HGDIOBJ SelectObject(HGDIOBJ hObject);
  HGDIOBJ SelectStockObject(int nIndex);
  CFont* GetCurrentFont() const;

  COLORREF SetTextColor(COLORREF crColor);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF crColor);
  COLORREF GetBkColor() const;
  int SetBkMode(int nBkMode);

  CSize GetTextExtent(LPCTSTR lpszString, int nCount) const;
  CSize GetTextExtent(const CString& str) const;
  int DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat);
  int DrawText(const CString& str, LPRECT lpRect, UINT nFormat);
  BOOL TextOut(int x, int y, const CString& str);
  void FillRect(LPCRECT lpRect, CBrush* pBrush);
  void FillSolidRect(LPCRECT lpRect, COLORREF clr);
  BOOL DrawIcon(int x, int y, HICON hIcon);

 protected:
  BOOL m_bOwnsDC = FALSE;
};
