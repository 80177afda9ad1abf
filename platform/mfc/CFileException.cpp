// File exceptions: causes from Windows codes and their texts.
#include "platform/mfc/CFileException.h"

#include <algorithm>
#include <cstring>

#include "platform/win/WinFiles.h"

// Turns Windows error codes into a small set of causes, and causes into readable sentences. A
// failed operation enters through ThrowOsError, which maps the code with OsErrorToException and
// throws an object holding the cause, the raw code and the file name. GetErrorMessage later works
// from the cause and the name alone, so codes that share a cause also share a text.
IMPLEMENT_DYNAMIC(CFileException, CException)

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName) {}

// Several codes fold into one cause, so the mapping cannot be reversed: ERROR_FILE_EXISTS and
// ERROR_WRITE_PROTECT both give accessDenied. The exact reason survives only in m_lOsError.
int CFileException::OsErrorToException(LONG lOsError) {
  switch (lOsError) {
    case 0: return none;
    case ERROR_FILE_NOT_FOUND: case ERROR_BAD_NETPATH: case ERROR_BAD_NET_NAME: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: case ERROR_INVALID_DRIVE: case ERROR_INVALID_NAME: case ERROR_BAD_PATHNAME:
      return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: case ERROR_WRITE_PROTECT: case ERROR_FILE_EXISTS: case ERROR_ALREADY_EXISTS:
      return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY: return removeCurrentDir;
    case ERROR_CANNOT_MAKE: return directoryFull;
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

// The exception is allocated with new, so a handler has to catch it as a pointer.
void CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName) {
  throw new CFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, UINT* pnHelpContext) const {
  // The help context is cleared before the buffer is checked, so it is set even when FALSE is
  // returned.
  if (pnHelpContext) *pnHelpContext = 0;
  // Indexed by cause, so the order has to match the enum in the class: fileNotFound is 2 and picks
  // "%1 was not found."
  static const char* const kTexts[] = {
      "No error occurred.",
      "An unexpected error occurred while accessing %1.",
      "%1 was not found.",
      "%1 contains an incorrect path.",
      "%1 could not be opened because there are too many open files.",
      "Access to %1 was denied.",
      "An incorrect file handle was associated with %1.",
      "%1 could not be removed because it is the current directory.",
      "%1 could not be created because the directory is full.",
      "Seek failed on %1",
      "A hardware I/O error was reported while accessing %1.",
      "A sharing violation occurred while accessing %1.",
      "A locking violation occurred while accessing %1.",
      "Disk full while accessing %1.",
      "An attempt was made to access %1 past its end.",
  };
  // m_cause is a public int that can hold a value outside the enum; such a value is read as
  // genericException to keep the index inside the table.
  int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : genericException;
  CString text(kTexts[cause]);
  text.Replace("%1", m_strFileName.IsEmpty() ? "an unnamed file" : (LPCTSTR)m_strFileName);
  if (!lpszError || nMaxError == 0) return FALSE;
  // One character is kept for the closing zero, and a longer text is cut: with nMaxError 10, "No
  // error occurred." becomes "No error ".
  size_t n = std::min<size_t>(size_t(text.GetLength()), nMaxError - 1);
  std::memcpy(lpszError, (LPCTSTR)text, n);
  lpszError[n] = 0;
  return TRUE;
}
