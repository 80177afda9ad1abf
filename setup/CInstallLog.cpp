#include "setup/CInstallLog.h"

BOOL CInstallLog::Open(LPCTSTR pszPath, BOOL bOverwrite, BOOL bRetry) {
  if (m_bOff) return TRUE;
  return CTextLog::Open(pszPath, bOverwrite, bRetry);
}

BOOL CInstallLog::WriteLogLine(LPCTSTR pszLine, BOOL bLineBreak, BOOL bRetry) {
  if (m_bOff) return TRUE;
  return CTextLog::WriteLine(pszLine, bLineBreak, bRetry);
}
