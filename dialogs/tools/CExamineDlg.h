// The folder examination's choice window: one folder or a whole store, optionally with all the
// folders below it, counted in a progress window and shown in the summary window.
#pragma once

#include "corelib/CMapiFolder.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"

class CConfigZB;
class CFolderStats;
class CFolderSummaryDlg;

class CExamineDlg : public CKLVDialog {
 public:
  explicit CExamineDlg(CWnd* pParent);
  ~CExamineDlg() override;

  void OnButton(int nId) override;
  BOOL OnApply() override;
  BOOL CollectStatistics(CKLVProgressDlg* pProgress);
  BOOL CountFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress);
  BOOL CountMessage(CMapiFolder* pFolder, CMapiMessage* pMessage, CKLVProgressDlg* pProgress);

  static CExamineDlg* s_pCurrent;

  CConfigZB* m_pConfig;
  int m_bIncludeSubfolders;
  CMapiFolder m_Folder;
  CFolderSummaryDlg* m_pSummary;
  CFolderStats* m_pStats;
};

int ExamineProgressCallback(CKLVProgressDlg* pProgress);
