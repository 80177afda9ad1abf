// Device context wrappers.
#include "platform/mfc/CDC.h"

#include "platform/mfc/TemporaryWrapper.h"

// Forwards drawing calls to the GDI context in m_hDC, and tracks in m_bOwnsDC whether the
// destructor must delete it. Only CreateCompatibleDC sets that flag here; Attach and Detach clear
// it, and contexts wrapped by FromHandle keep its default of FALSE. Selecting an object hands back
// the one it replaced, which callers normally select again before destroying their own.
IMPLEMENT_DYNAMIC(CDC, CObject)

CDC::~CDC() {
  if (m_bOwnsDC) DeleteDC();
}

CDC* CDC::FromHandle(HDC hDC) {
  CDC* pDC = TemporaryWrapper<CDC>(hDC);
  // The handle is stored directly, leaving m_bOwnsDC alone, so the wrapper does not claim the
  // context.
  if (pDC != NULL) pDC->m_hDC = hDC;
  return pDC;
}

BOOL CDC::Attach(HDC hDC) {
  if (hDC == NULL) return FALSE;
  m_hDC = hDC;
  // An attached context stays the caller's to release.
  m_bOwnsDC = FALSE;
  return TRUE;
}

HDC CDC::Detach() {
  HDC h = m_hDC;
  m_hDC = NULL;
  m_bOwnsDC = FALSE;
  return h;
}

BOOL CDC::CreateCompatibleDC(CDC* pDC) {
  // A null pDC asks GDI for a memory context compatible with the screen.
  m_hDC = ::CreateCompatibleDC(pDC ? pDC->m_hDC : NULL);
  m_bOwnsDC = m_hDC != NULL;
  return m_hDC != NULL;
}

BOOL CDC::DeleteDC() {
  if (m_hDC == NULL) return FALSE;
  // Detach clears the handle and the ownership flag before the context goes, so the destructor
  // finds nothing left to delete.
  BOOL ok = ::DeleteDC(Detach());
  return ok;
}

CFont* CDC::SelectObject(CFont* pFont) {
  return CFont::FromHandle(static_cast<HFONT>(::SelectObject(m_hDC, pFont ? pFont->m_hObject : NULL)));
}

CBrush* CDC::SelectObject(CBrush* pBrush) {
  HBRUSH hOld = static_cast<HBRUSH>(::SelectObject(m_hDC, pBrush ? pBrush->m_hObject : NULL));
  // The old brush is known only by its handle, so it is returned through a wrapper; a null handle
  // may yield no wrapper, hence the check.
  CBrush* pOld = TemporaryWrapper<CBrush>(hOld);
  if (pOld != NULL) pOld->m_hObject = hOld;
  return pOld;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ hObject) { return ::SelectObject(m_hDC, hObject); }

HGDIOBJ CDC::SelectStockObject(int nIndex) { return ::SelectObject(m_hDC, ::GetStockObject(nIndex)); }

CFont* CDC::GetCurrentFont() const {
  return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT)));
}

COLORREF CDC::SetTextColor(COLORREF crColor) { return ::SetTextColor(m_hDC, crColor); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hDC); }
COLORREF CDC::SetBkColor(COLORREF crColor) { return ::SetBkColor(m_hDC, crColor); }
COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hDC); }
int CDC::SetBkMode(int nBkMode) { return ::SetBkMode(m_hDC, nBkMode); }

CSize CDC::GetTextExtent(LPCTSTR lpszString, int nCount) const {
  SIZE size{0, 0};
  ::GetTextExtentPoint32A(m_hDC, lpszString, nCount, &size);
  return CSize(size);
}

CSize CDC::GetTextExtent(const CString& str) const { return GetTextExtent(str, str.GetLength()); }

int CDC::DrawText(LPCTSTR lpszString, int nCount, LPRECT lpRect, UINT nFormat) {
  return ::DrawTextA(m_hDC, lpszString, nCount, lpRect, nFormat);
}

int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat) {
  return DrawText(str, str.GetLength(), lpRect, nFormat);
}

BOOL CDC::TextOut(int x, int y, const CString& str) { return ::TextOutA(m_hDC, x, y, str, str.GetLength()); }

void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) {
  ::FillRect(m_hDC, lpRect, pBrush ? static_cast<HBRUSH>(pBrush->m_hObject) : NULL);
}

void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr) {
  // The brush exists only for this one fill and is never selected into the context.
  CBrush brush(clr);
  FillRect(lpRect, &brush);
}

BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
