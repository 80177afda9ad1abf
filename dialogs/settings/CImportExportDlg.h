// The hub of the import and export of Management Rules and Spam Rules: it opens the Export or
// the Import window, or the import of the older version's associations, on the profile's
// configuration and closes when that window has closed.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;

class CImportExportDlg : public CKLVDialog {
 public:
  explicit CImportExportDlg(CWnd* pParent);
  ~CImportExportDlg() override;

  void SetupControls();
  void OnButton(int nId) override;

  CConfigZB* m_pConfig;

 private:
  // Runs the import of the older version's associations in place of the hub, or says why there
  // is nothing to import and stays open.
  void RunAssociationImport();
};
