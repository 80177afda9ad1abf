// The log line of a window that is not built yet.
#include "dialogs/settings/WindowNotAvailable.h"

#include "engine/CConfigZB.h"
#include "platform/win/WinWindows.h"

INT_PTR ReportWindowNotAvailable(CConfigZB* pConfig, LPCTSTR pszWindowName) {
  if (pConfig) pConfig->WriteLog(CString("The ") + pszWindowName + " window is not available yet.");
  return IDCANCEL;
}
