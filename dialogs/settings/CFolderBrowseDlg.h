// The mail folder browse window of the settings and tool windows: one folder or several out of
// every store of the profile, New for a subfolder on the spot, and in its personal-folders-file
// mode a .pst store to pick or a .pst file to add to the mail profile.
#pragma once

#include "corelib/CMapiSession.h"
#include "dialogs/framework/CFolderTreeCtrl.h"
#include "dialogs/framework/CKLVDialog.h"

class CFolderBrowseDlg : public CKLVDialog {
 public:
  // nTemplateId: 135 for one folder, 163 for several.
  CFolderBrowseDlg(UINT nTemplateId, CWnd* pParent);
  ~CFolderBrowseDlg() override;

  // The caller's session and the folder that receives the choice (its identity names the
  // folder to preselect). The flags are set before this.
  void SetupSingleSelect(CMapiSession* pSession, CMapiFolder* pTarget);
  // The caller's session and the list that the checked folders replace on OK.
  void SetupMultiSelect(CMapiSession* pSession, CMapiFolderArray* pTargets);
  // The target folder's name, or the target list's names joined by "; ".
  CString GetSelectionText();

  BOOL OnInitDialog() override;
  BOOL OnApply() override;
  void OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl* pTree) override;
  void OnTreeCtrlNotify(int nTreeId, CKLVTreeCtrl* pTree, NMHDR* pNotify) override;
  void OnButton(int nId) override;

  void NewFolder();
  void AddPersonalFoldersFile();
  void SelectSubfolders();
  void DeselectSubfolders();

  int m_bSingleSelect;
  CMapiFolder* m_pTarget;
  CMapiFolderArray* m_pTargets;
  CMapiSession* m_pSession;
  int m_bFilling;
  int m_bStoresSelectable;
  int m_bPstMode;
  int m_bShowDeletedItems;
  CMapiSession m_OwnSession;  // runs over the caller's logon; its objects are the tree's data
  CFolderTreeCtrl m_Tree;
  CString m_strNewFolderName;
  CPtrArray m_CreatedStores;  // CMsgStore objects that New added in personal-folders-file mode

 private:
  void Setup(CMapiSession* pSession);
  // The node of the folder with that identity in the own session, or NULL.
  HTREEITEM FindTargetItem(const CMapiFolder& target);
  void SetSubfolderChecks(BOOL bCheck);
  void ShowError(const CString& text);
};
