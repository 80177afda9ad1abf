// The domain and sender scan's first window: the folders to scan, then the scan of their
// messages in a progress window into the results window.
#pragma once

#include "corelib/CMapiFolderArray.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"

class CConfigZB;
class CDomainScanResultsDlg;

class CDomainScanDlg : public CKLVDialog {
 public:
  explicit CDomainScanDlg(CWnd* pParent);
  ~CDomainScanDlg() override;

  BOOL OnApply() override;
  void OnButton(int nId) override;

  static int ScanWorker(CKLVProgressDlg* pProgress);
  BOOL ScanFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress);
  BOOL ScanMessage(CMapiFolder* pFolder, CMapiMessage* pMessage);
  void RecordAddress(const CString& address);

  static CDomainScanDlg* s_pCurrent;

  CConfigZB* m_pConfig;
  int m_bIncludeSubfolders;
  CMapiFolderArray m_Folders;
  CDomainScanResultsDlg* m_pResults;
};
