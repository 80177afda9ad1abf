// AfxMessageBox over MessageBoxA.
#include "platform/mfc/AfxMessageBox.h"

#include <string>

#include "platform/win/DesktopDriver.h"
#include "platform/win/WinResources.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
  std::string caption = platform::Desktop::ApplicationTitle();
  return ::MessageBoxA(nullptr, lpszText, caption.c_str(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  LPCSTR text = nullptr;
  if (::LoadStringA(nullptr, nIDPrompt, reinterpret_cast<LPSTR>(&text), 0) == 0) text = "";
  return AfxMessageBox(text, nType, nIDHelp);
}
