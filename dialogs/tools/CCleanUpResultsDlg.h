// The Clean Up wizard's results: the counts of the Inbox and Sent Items analysis and the two
// correspondent lists.
#pragma once

#include "dialogs/framework/CKLVDialog.h"
#include "platform/mfc/CPtrArray.h"

class CConfigZB;

class CCleanUpResultsDlg : public CKLVDialog {
 public:
  explicit CCleanUpResultsDlg(CWnd* pParent);
  ~CCleanUpResultsDlg() override;

  void SetupControls();
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;
  void OnButton(int nId) override;

  CConfigZB* m_pConfig;
  int m_nInboxMessages;
  int m_nSentMessages;
  int m_nCategorised;
  CPtrArray m_Received;
  CPtrArray m_Sent;
  CKLVListCtrl m_List;
};
