// The last actions of the Management Rules, one at a time from the profile's history file,
// newest first, with the running totals of the Management Rules and the Spam Rules.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CHistoryDlg : public CKLVDialog {
 public:
  explicit CHistoryDlg(CWnd* pParent);
  ~CHistoryDlg() override;

  // Reads the entries and declares the controls; FALSE (with the reason in m_Status) when there
  // is nothing to show.
  BOOL LoadHistory();

  BOOL OnInitDialog() override;
  int OnScrollChange(int nId, int nPosition) override;

  CConfigZB* m_pConfig;
  CStringArray m_Entries;

 private:
  CString m_strRulesTotal;
  CString m_strSpamTotal;
};
