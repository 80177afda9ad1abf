// AfxMessageBox over MessageBoxA.
#include "platform/mfc/AfxMessageBox.h"

#include <string>

#include "platform/mfc/CWinApp.h"
#include "platform/win/DesktopDriver.h"
#include "platform/win/WinResources.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT) {
  // The application's name is the caption, as the class library's own box shows it.
  CWinApp* app = AfxGetApp();
  std::string caption = app && app->m_pszAppName ? app->m_pszAppName : platform::Desktop::ApplicationTitle();
  return ::MessageBoxA(nullptr, lpszText, caption.c_str(), nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp) {
  LPCSTR text = nullptr;
  if (::LoadStringA(nullptr, nIDPrompt, reinterpret_cast<LPSTR>(&text), 0) == 0) text = "";
  return AfxMessageBox(text, nType, nIDHelp);
}
