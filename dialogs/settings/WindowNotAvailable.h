// What a window of the tray program does until it is built: it writes to the general
// operations log that it is not available yet and ends as if cancelled.
#pragma once

#include "platform/mfc/Afx.h"

class CConfigZB;

// Logs "The <name> window is not available yet." through the configuration object (when there
// is one) and answers IDCANCEL.
INT_PTR ReportWindowNotAvailable(CConfigZB* pConfig, LPCTSTR pszWindowName);
