// The class library's font.
#pragma once

#include "platform/mfc/CGdiObject.h"

class CFont : public CGdiObject {
  DECLARE_DYNAMIC(CFont)

 public:
  // A wrapper of a handle the caller does not own; it lives as long as the process.
  static CFont* FromHandle(HFONT hFont);

  BOOL CreateFontIndirect(const LOGFONT* lpLogFont);
  int GetLogFont(LOGFONT* pLogFont) const;
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
};
