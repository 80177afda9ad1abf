#include "setup/CTextLog.h"

#include "platform/mfc/CFileException.h"

BOOL CTextLog::OpenOnce(CFileException& error) {
  if (!CStdioFile::Open(m_strFileName, modeCreate | modeNoTruncate | modeWrite | typeText, &error)) return FALSE;
  try {
    SeekToEnd();
  } catch (CFileException* pError) {
    error.m_lOsError = pError->m_lOsError;
    pError->Delete();
    Abort();
    return FALSE;
  }
  return TRUE;
}

BOOL CTextLog::Open(LPCTSTR pszPath, BOOL bOverwrite, BOOL bRetry) {
  m_strFileName = pszPath;
  for (;;) {
    CFileException error;
    BOOL bOpened;
    if (bOverwrite) {
      bOpened = CStdioFile::Open(m_strFileName, modeCreate | modeWrite | typeText, &error);
    } else {
      bOpened = OpenOnce(error);
    }
    if (bOpened) return TRUE;
    m_Status.SetText("Could not open the file '" + m_strFileName + "'.");
    m_Status.AddWin32Error(DWORD(error.m_lOsError));
    if (!bRetry || m_Status.AskRetryCancel() != IDRETRY) return FALSE;
  }
}

BOOL CTextLog::WriteLine(LPCTSTR pszLine, BOOL bLineBreak, BOOL bRetry) {
  CString line = pszLine;
  if (bLineBreak) line += "\n";
  for (;;) {
    try {
      WriteString(line);
      return TRUE;
    } catch (CFileException* pError) {
      m_Status.SetText("Could not write to the file '" + m_strFileName + "'.");
      m_Status.AddWin32Error(DWORD(pError->m_lOsError));
      pError->Delete();
    }
    if (!bRetry || m_Status.AskRetryCancel() != IDRETRY) return FALSE;
  }
}
