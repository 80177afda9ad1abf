// The generic one-folder mail picker of the framework's mail-folder buttons: the stores of the
// caller's session with their folders, and a New button whose folders are deleted again when
// the user cancels the same run.
#pragma once

#include "corelib/CMapiSession.h"
#include "dialogs/framework/CFolderTreeCtrl.h"
#include "dialogs/framework/CKLVDialog.h"

class CMailFolderPickerDlg : public CKLVDialog {
 public:
  // The mail-folder picker of the framework (a KLVMailFolderPicker): preselects the folder of
  // rEntryId and, on IDOK, leaves the chosen folder's entry ID and display path there. Without
  // a session nothing can be shown: IDCANCEL.
  static INT_PTR Pick(CWnd* pParent, const CString& caption, CMapiSession* pSession, int nOption,
                      CMapPtrToPtr* pFolderSet, CBinaryValue& rEntryId, CString& rDisplayPath);
  // Makes the framework's folder and mail-folder buttons open the folder browse window and
  // this picker.
  static void InstallFolderPickers();

  explicit CMailFolderPickerDlg(CWnd* pParent);

  void OnCancel() override;
  BOOL OnApply() override;
  void OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl* pTree) override;
  void OnTreeCtrlNotify(int nTreeId, CKLVTreeCtrl* pTree, NMHDR* pNotify) override;
  void OnButton(int nId) override;

  CMapiSession* m_pSession;
  CMapiFolder* m_pFolder;  // the folder to preselect; the chosen one after OK
  CFolderTreeCtrl m_Tree;
  int m_bFoldersCreated;

 private:
  void NewFolder();
  // (parent, new folder) for each folder New created in this run.
  CPtrArray m_CreatedParents;
  CPtrArray m_CreatedFolders;
};
