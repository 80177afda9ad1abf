// The consolidation of e-mail: every message of the chosen folders back to the Inbox, or to
// Sent Items when the user sent it, in a progress window.
#pragma once

#include "corelib/CMapiFolderArray.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"

class CConfigZB;

class CConsolidateDlg : public CKLVDialog {
 public:
  explicit CConsolidateDlg(CWnd* pParent);
  ~CConsolidateDlg() override;

  void OnButton(int nId) override;
  BOOL OnApply() override;
  BOOL ConsolidateFolders(CKLVProgressDlg* pProgress);
  BOOL ConsolidateFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress);
  BOOL MoveBack(CMapiFolder* pFolder, CMapiMessage* pMessage, CKLVProgressDlg* pProgress);

  static CConsolidateDlg* s_pCurrent;

  CConfigZB* m_pConfig;
  int m_bIncludeSubfolders;
  CMapiFolderArray m_Folders;
  int m_nMovedToInbox;
  int m_nMovedToSentItems;
};

int ConsolidateProgressCallback(CKLVProgressDlg* pProgress);
