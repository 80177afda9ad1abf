// The class library's message box: the application's name as caption (the desktop's application
// title when there is no application object), owned by no window.
#pragma once

#include "platform/win/WinDesktop.h"

int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
// The text is string nIDPrompt of the resources (empty when there is none).
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);
