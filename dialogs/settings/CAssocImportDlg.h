// The import of the associations an older version kept per profile: each association (a
// person, a mail folder and an age) becomes two Management Rules of the current profile, one
// for mail received from the person and one for mail sent to the person. The window lets the
// user choose the profile whose association files are read; the start-up wizard runs the same
// import on an object it never shows.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CConfigZB;
class CClerkAssocFile;
class CKLVRule;
class CMapiSession;

class CAssocImportDlg : public CKLVDialog {
 public:
  explicit CAssocImportDlg(CWnd* pParent);
  ~CAssocImportDlg() override;

  // Fills the profile list from the association files of the install folder; FALSE, with the
  // reason in the status, when there are none or the folder cannot be listed.
  BOOL FindAssociationProfiles();
  // Finds the profiles and, when there are some, declares the controls.
  BOOL SetupControls();
  // bSkipQuestion: no question about missing folders and no success box; bQuestionOnly: ends
  // after the question, changing nothing.
  BOOL ImportAssociations(BOOL bSkipQuestion, BOOL bQuestionOnly);
  BOOL OnApply() override;

  CConfigZB* m_pConfig;
  int m_nProfile;
  int m_nOverwrite;
  CStringArray m_Profiles;
  int m_nSkipMissingFolders;

 private:
  // Lists the entries whose folder the session does not know; TRUE when there are none or the
  // user goes on.
  BOOL CheckMissingFolders(CMapiSession& session, CClerkAssocFile* files[2]);
  // The rules one entry of an association file gives, in the order they are appended.
  void AddRulesOf(CMapiSession& session, CKLVRule& entry, BOOL bFileUnread);
  BOOL Fail(const CString& text);
};
