// A CFile read and written as lines. Text mode (the default; typeBinary turns it off) stores
// "\n" as CR LF and reads CR LF as "\n"; lines ending in a bare LF read the same way.
#pragma once

#include <string>

#include "platform/mfc/CFile.h"

class CStdioFile : public CFile {
  DECLARE_DYNAMIC(CStdioFile)

 public:
  CStdioFile() = default;
  // Opens at once; throws CFileException* on failure.
  CStdioFile(LPCTSTR lpszFileName, UINT nOpenFlags);

  BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL) override;
  void Close() override;
  void Abort() override;

  // The next line without its line end; FALSE at the end of the file (nothing read).
  virtual BOOL ReadString(CString& rString);
  // Up to nMax - 1 characters of the next line, its "\n" kept; NULL at the end.
  virtual LPTSTR ReadString(LPTSTR lpsz, UINT nMax);
  virtual void WriteString(LPCTSTR lpsz);

  UINT Read(void* lpBuf, UINT nCount) override;
  void Write(const void* lpBuf, UINT nCount) override;
  ULONGLONG Seek(LONGLONG lOff, UINT nFrom) override;
  ULONGLONG GetPosition() const override;

 private:
  // The next character of the file in its mode (CR LF read as "\n"), or -1 at the end.
  int NextChar();
  // Refills the read-ahead; false at the end of the file.
  bool Fill();
  // Puts the file position back where the reader is, before writing or seeking.
  void DropReadAhead();

  bool m_bText = true;
  std::string m_ahead;  // bytes read from the file and not yet handed out
  size_t m_aheadPos = 0;
};
