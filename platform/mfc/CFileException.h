// A failed file operation of CFile and its family: the cause, the Windows error code
// (m_lOsError, which callers turn into the Windows error text) and the file's name.
#pragma once

#include "platform/mfc/CException.h"
#include "platform/mfc/CString.h"

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)

 public:
  enum {
    none,
    genericException,
    fileNotFound,
    badPath,
    tooManyOpenFiles,
    accessDenied,
    invalidFile,
    removeCurrentDir,
    directoryFull,
    badSeek,
    hardIO,
    sharingViolation,
    lockViolation,
    diskFull,
    endOfFile
  };

  explicit CFileException(int cause = none, LONG lOsError = -1, LPCTSTR lpszArchiveName = NULL);

  // The cause that a Windows error code stands for (genericException when none fits).
  static int OsErrorToException(LONG lOsError);
  // Throws (as a pointer made with new) a CFileException for a non-zero Windows code.
  [[noreturn]] static void ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);

  // "<file> was not found." and the like, by cause.
  BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext = NULL) const override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};
