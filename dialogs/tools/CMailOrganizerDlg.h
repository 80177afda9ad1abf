// The Mail Organizer: moves the messages of chosen folders that involve an address, or hold
// given words, into one destination folder, in a progress window.
#pragma once

#include "corelib/CMapiFolderArray.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"

class CConfigZB;

class CMailOrganizerDlg : public CKLVDialog {
 public:
  explicit CMailOrganizerDlg(CWnd* pParent);
  ~CMailOrganizerDlg() override;

  void SetupControls();
  void OnButton(int nId) override;
  BOOL OnApply() override;
  BOOL SearchFolders(CKLVProgressDlg* pProgress);
  BOOL SearchFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress);
  BOOL MatchAndMove(CMapiFolder* pFolder, CMapiMessage* pMessage, CKLVProgressDlg* pProgress);
  // Whether the open message matches the search.
  BOOL Matches(CMapiMessage* pMessage);

  static CMailOrganizerDlg* s_pCurrent;

  CConfigZB* m_pConfig;
  int m_nMode;
  CString m_strAddress;
  int m_bSentTo;
  int m_bReceivedFrom;
  CString m_strWords;
  int m_bInSubject;
  int m_bInBody;
  int m_bIncludeSubfolders;
  int m_nMoved;
  CMapiFolderArray m_Folders;
  CMapiFolder m_Destination;
};

int OrganizerProgressCallback(CKLVProgressDlg* pProgress);
