// The class library's binary file over a Win32 file handle. Failures of the operations that
// return nothing throw CFileException* (the catcher calls Delete()); Open reports through
// its optional exception object instead.
#pragma once

#include "platform/mfc/CFileException.h"
#include "platform/mfc/CObject.h"
#include "platform/mfc/CString.h"
#include "platform/win/WinFiles.h"

class CFile : public CObject {
  DECLARE_DYNAMIC(CFile)

 public:
  enum OpenFlags {
    modeRead = 0x0000,
    modeWrite = 0x0001,
    modeReadWrite = 0x0002,
    shareCompat = 0x0000,  // taken as shareExclusive
    shareExclusive = 0x0010,
    shareDenyWrite = 0x0020,
    shareDenyRead = 0x0030,
    shareDenyNone = 0x0040,
    modeNoInherit = 0x0080,
    modeCreate = 0x1000,
    modeNoTruncate = 0x2000,
    typeText = 0x4000,
    typeBinary = 0x8000,
  };
  enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
  enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

  static const HANDLE hFileNull;

  CFile();
  // Opens at once; throws CFileException* on failure.
  CFile(LPCTSTR lpszFileName, UINT nOpenFlags);
  // Closes an open file; errors are not reported.
  ~CFile() override;

  // modeCreate creates or truncates, with modeNoTruncate it keeps an existing file. The share
  // flags hold across processes. FALSE on failure, with *pError (when given) filled.
  virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
  virtual void Close();
  // Closes without reporting errors.
  virtual void Abort();

  // The number of bytes read; 0 at the end.
  virtual UINT Read(void* lpBuf, UINT nCount);
  virtual void Write(const void* lpBuf, UINT nCount);
  virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
  void SeekToBegin() { Seek(0, begin); }
  ULONGLONG SeekToEnd() { return Seek(0, end); }
  virtual ULONGLONG GetPosition() const;
  virtual ULONGLONG GetLength() const;
  virtual void SetLength(ULONGLONG dwNewLen);
  virtual void Flush();

  // The path as opened, its last component, and that without its extension.
  virtual CString GetFilePath() const { return m_strFileName; }
  virtual CString GetFileName() const;
  virtual CString GetFileTitle() const;

  // MoveFile and DeleteFile that throw CFileException* on failure.
  static void Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
  static void Remove(LPCTSTR lpszFileName);

  HANDLE m_hFile;

 protected:
  // Throws the exception of the last Win32 error for this file.
  [[noreturn]] void ThrowLastError() const;

  CString m_strFileName;
};
