// The install log ("Setup" + product code + ".log"): what an install created, for a later
// upgrade or removal. Switched off, it opens and writes nothing and reports success.
#pragma once

#include "setup/CTextLog.h"

class CInstallLog : public CTextLog {
 public:
  CInstallLog() = default;
  ~CInstallLog() override = default;

  using CTextLog::Open;
  BOOL Open(LPCTSTR pszPath, BOOL bOverwrite, BOOL bRetry) override;
  virtual BOOL WriteLogLine(LPCTSTR pszLine, BOOL bLineBreak, BOOL bRetry);

  int m_bOff = 0;
};
