// What the rule list needs of the configuration object that owns it: the settings lines that
// share the rules file, and the operations log for a rule line that cannot be read.
#pragma once

#include "platform/mfc/Afx.h"
#include "platform/mfc/CStringArray.h"

class CRulesFileOwner {
 public:
  virtual ~CRulesFileOwner() = default;

  // Applies one settings line of the rules file; FALSE when the key is not known.
  virtual BOOL SetKeyValue(CString key, CString value) = 0;
  // Appends the Management Rules settings lines that the rules file carries.
  virtual void WriteRulesFileKeys(CStringArray& lines) = 0;
  // Writes a line to the operations log (the general log when no file is named).
  virtual void WriteLog(const CString& message, LPCTSTR pszFile) = 0;
};
