// The file-system folder browse window: a path edit above a folder tree of the desktop, the
// drives and the network, and a New button that creates a subfolder. Its template, control and
// bitmap ids are not fixed in its code: the application hands them over once at start-up in a
// table of 20 resource ids.
#pragma once

#include "dialogs/framework/CDirTreeCtrl.h"
#include "dialogs/framework/CKLVDialog.h"

class CDirBrowseDlg : public CKLVDialog {
 public:
  enum { kResourceCount = 20 };

  // Copies the table: window template, folder tree, path edit, New button, the 13 tree
  // bitmaps, the New window's template, its path edit and its name edit.
  static void SetResourceIds(const int table[kResourceCount]);
  // One entry of the table; 0 before SetResourceIds or for an entry outside 0 to 19.
  static int GetResourceId(int entry);
  // The folder browser of the framework's folder buttons (a KLVFolderBrowser): runs the window
  // from rPath and leaves the chosen path there on IDOK.
  static INT_PTR Browse(CWnd* pParent, const CString& caption, int nTreeOption, CString& rPath);

  explicit CDirBrowseDlg(CWnd* pParent);

  BOOL OnApply() override;
  void OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl* pTree) override;
  void OnTreeCtrlNotify(int nTreeId, CKLVTreeCtrl* pTree, NMHDR* pNotify) override;
  void OnButton(int nId) override;

  CString m_strPath;  // the folder shown first; the chosen one after OK
  CDirTreeCtrl m_Tree;
  int m_bNetworkOnly;

 private:
  void SetPathText(const CString& path);
  // The New window: creates the typed folder under the selected one and shows it.
  void CreateSubfolder();
};
