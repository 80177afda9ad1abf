// A text file written line by line, opened for appending or anew, whose failures can be
// offered for retry.
#pragma once

#include "corelib/CStatusMessage.h"
#include "platform/mfc/CStdioFile.h"

class CTextLog : public CStdioFile {
 public:
  CTextLog() = default;
  ~CTextLog() override = default;

  // Opens the file for writing in text mode, creating it, truncating it with bOverwrite and
  // otherwise writing after its contents. With bRetry a failure offers Retry and Cancel.
  using CStdioFile::Open;
  virtual BOOL Open(LPCTSTR pszPath, BOOL bOverwrite, BOOL bRetry);
  // Writes the line (and "\n" with bLineBreak). With bRetry a failure offers Retry and Cancel.
  virtual BOOL WriteLine(LPCTSTR pszLine, BOOL bLineBreak, BOOL bRetry);

  CStatusMessage m_Status;
  CString m_strFileName;

 private:
  BOOL OpenOnce(CFileException& error);
};
