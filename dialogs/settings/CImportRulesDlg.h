// Loads a Management Rules or Spam Rules file into the profile: rules appended or replacing the
// profile's, default-rule and archive settings taken over, spam lists merged.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CImportRulesDlg : public CKLVDialog {
 public:
  explicit CImportRulesDlg(CWnd* pParent);
  ~CImportRulesDlg() override;

  void SetupControls();
  BOOL OnApply() override;

  CConfigZB* m_pConfig;
  int m_bMainRules;
  int m_bDefaultRules;
  int m_bArchiveRules;
  int m_nKind;       // 0 Spam Rules, 1 Management Rules
  int m_nOverwrite;  // 0 append, 1 overwrite
  CString m_strPath;

 private:
  BOOL ImportSpamRules();
  BOOL ImportManagementRules();
  // Shows the text in an error box; FALSE.
  BOOL Fail(const CString& text);
};
