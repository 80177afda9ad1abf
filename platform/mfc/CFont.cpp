// Fonts, and the wrappers of fonts that the caller does not own.
#include "platform/mfc/CFont.h"

#include <map>
#include <memory>
#include <mutex>

IMPLEMENT_DYNAMIC(CFont, CGdiObject)

CFont* CFont::FromHandle(HFONT hFont) {
  if (hFont == NULL) return NULL;
  static std::mutex mu;
  static auto* wrappers = new std::map<HFONT, std::unique_ptr<CFont>>();
  std::lock_guard<std::mutex> lock(mu);
  auto& slot = (*wrappers)[hFont];
  if (!slot) {
    slot = std::make_unique<CFont>();
    slot->m_hObject = hFont;
  }
  return slot.get();
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont) { return Attach(::CreateFontIndirectA(lpLogFont)); }

int CFont::GetLogFont(LOGFONT* pLogFont) const { return GetObject(sizeof(LOGFONT), pLogFont); }
