// Saves the profile's Management Rules or Spam Rules to a file of the user's choosing, in the
// format of the profile's own data file.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CExportRulesDlg : public CKLVDialog {
 public:
  explicit CExportRulesDlg(CWnd* pParent);
  ~CExportRulesDlg() override;

  void SetupControls();
  BOOL OnApply() override;

  CConfigZB* m_pConfig;
  CString m_strPath;
  int m_nKind;  // 0 Spam Rules, 1 Management Rules
};
