// Fonts, and the wrappers of fonts that the caller does not own.
#include "platform/mfc/CFont.h"

#include "platform/mfc/TemporaryWrapper.h"

IMPLEMENT_DYNAMIC(CFont, CGdiObject)

CFont* CFont::FromHandle(HFONT hFont) {
  CFont* pFont = TemporaryWrapper<CFont>(hFont);
  if (pFont != NULL) pFont->m_hObject = hFont;
  return pFont;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }

int CFont::GetLogFont(LOGFONT* pLogFont) const { return GetObject(sizeof(LOGFONT), pLogFont); }
