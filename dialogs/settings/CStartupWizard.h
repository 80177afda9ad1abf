// The start-up wizard, shown when a profile has no rules yet or asked for it again: when mail
// counts as old, separate sent and received folders, the user's own addresses and the folder
// for old mail, and the import of the older version's associations when the profile has
// some. The pages edit the configuration object of the current profile, which the
// caller sets before showing it; Finish writes it.
#pragma once

#include "dialogs/framework/CKLVWizard.h"

class CConfigZB;

class CStartupWizard : public CKLVWizard {
 public:
  // pOwner: the window to centre over (NULL for the desktop); the wizard has no parent.
  explicit CStartupWizard(CWnd* pOwner);
  ~CStartupWizard() override;

  // Declares the frame, its pages and the Browse button before DoModal.
  void SetupControls();

  BOOL OnInitDialog() override;
  void OnButton(int nId) override;
  BOOL OnFinish() override;
  BOOL OnLeavePage(CKLVDialog* pPage, int nIndex) override;
  void OnSetupPage(CKLVDialog* pPage, int nIndex) override;

  CWnd* m_pOwner;
  CConfigZB* m_pConfig;
  int m_nAssocPage;
  int m_nTipsPage;
  int m_nImportAssociations;
  int m_nSkipMissingFolders;
  CString m_strAssocProfile;
  CString m_strFolderName;

 private:
  // The name of the folder for old mail, as page 198 shows it.
  CString OldMailFolderName() const;
  // Looks for the profile's older association file; TRUE with its spelling of the name.
  BOOL FindAssociationProfile();
  // Imports the associations of the profile appending and without boxes, or with bQuestionOnly
  // only asks about missing folders.
  BOOL RunAssociationImport(BOOL bQuestionOnly);
  // Renames the imported association files so that they are not offered again.
  void RetireAssociationFiles();
  BOOL WriteConfiguration();
};
