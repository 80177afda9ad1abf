// The class library's folder search over FindFirstFileA: FindFile starts it, each
// FindNextFile moves to the next match and returns FALSE when that match is the last one
// (which is still readable).
#pragma once

#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/CTime.h"
#include "platform/win/WinFiles.h"

class CFileFind : public CObject {
  DECLARE_DYNAMIC(CFileFind)

 public:
  CFileFind();
  ~CFileFind() override;

  // Starts a search for pstrName ("*.*" in the current folder when NULL); FALSE with the
  // Win32 last error when nothing matches.
  virtual BOOL FindFile(LPCTSTR pstrName = NULL, DWORD dwUnused = 0);
  virtual BOOL FindNextFile();
  void Close();

  CString GetFileName() const;
  // The folder searched (absolute, ending in "\") + the match's name.
  CString GetFilePath() const;
  CString GetFileTitle() const;
  CString GetRoot() const { return m_strRoot; }
  ULONGLONG GetLength() const;
  BOOL GetLastWriteTime(FILETIME* pTimeStamp) const;
  BOOL GetLastWriteTime(CTime& refTime) const;
  BOOL GetCreationTime(FILETIME* pTimeStamp) const;
  BOOL GetLastAccessTime(FILETIME* pTimeStamp) const;

  BOOL IsDots() const;
  BOOL MatchesMask(DWORD dwMask) const;
  BOOL IsDirectory() const { return MatchesMask(FILE_ATTRIBUTE_DIRECTORY); }
  BOOL IsReadOnly() const { return MatchesMask(FILE_ATTRIBUTE_READONLY); }
  BOOL IsHidden() const { return MatchesMask(FILE_ATTRIBUTE_HIDDEN); }
  BOOL IsSystem() const { return MatchesMask(FILE_ATTRIBUTE_SYSTEM); }
  BOOL IsArchived() const { return MatchesMask(FILE_ATTRIBUTE_ARCHIVE); }
  BOOL IsNormal() const { return MatchesMask(FILE_ATTRIBUTE_NORMAL); }

 private:
  HANDLE m_hContext;
  WIN32_FIND_DATAA m_found;  // the current match, once FindNextFile was called
  WIN32_FIND_DATAA m_next;   // the match FindNextFile moves to
  BOOL m_bFound;
  BOOL m_bNext;
  CString m_strRoot;
};
