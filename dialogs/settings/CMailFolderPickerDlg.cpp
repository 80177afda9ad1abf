// The generic mail-folder picker: the tree of the caller's session, the preselected folder,
// New under the selected folder, and Cancel removing what New made.
#include "dialogs/settings/CMailFolderPickerDlg.h"

#include "dialogs/settings/CDirBrowseDlg.h"

namespace {
// The picker's resources: the one-folder browse window, its New window and the folder tree's
// pictures (kinds without a picture of their own share the ordinary folder's look).
const int kTemplate = 135;
const int kTreeId = 1010;
const int kNewButton = 1023;
const int kNewTemplate = 220;
const int kNewPathEdit = 1067;
const int kNewNameEdit = 1066;
const int kBitmaps[CFolderTreeCtrl::kImageCount] = {0, 0, 0, 141, 137, 138, 0, 139, 140, 0, 0, 136, 0};
}  // namespace

// Runs the window once on the caller's session. rEntryId and rDisplayPath change only when OK was
// pressed with a folder selected; after Cancel, or OK without a selection, they keep the caller's
// values.
INT_PTR CMailFolderPickerDlg::Pick(CWnd* pParent, const CString& caption, CMapiSession* pSession, int nOption,
                                   CMapPtrToPtr* pFolderSet, CBinaryValue& rEntryId, CString& rDisplayPath) {
  if (!pSession) return IDCANCEL;
  CMailFolderPickerDlg dlg(pParent);
  dlg.m_pSession = pSession;
  // An empty entry ID means no preselection, and the tree then starts on its root.
  dlg.m_pFolder = rEntryId.IsEmpty() ? NULL : pSession->FindFolderByEntryID(rEntryId);
  if (!caption.IsEmpty()) dlg.m_Caption = caption;
  dlg.m_Tree.m_bMailFoldersOnly = nOption;
  dlg.m_Tree.m_pExcluded = pFolderSet;
  INT_PTR nResult = dlg.DoModal();
  if (nResult == IDOK && dlg.m_pFolder) {
    rEntryId.Copy(dlg.m_pFolder->m_EntryID);
    rDisplayPath = dlg.m_pFolder->GetDisplayPath(pSession);
  }
  return nResult;
}

void CMailFolderPickerDlg::InstallFolderPickers() {
  CKLVDialog::SetFolderPickers(&CDirBrowseDlg::Browse, &CMailFolderPickerDlg::Pick);
}

CMailFolderPickerDlg::CMailFolderPickerDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent), m_pSession(NULL), m_pFolder(NULL), m_bFoldersCreated(0) {
  BindControl(BIND_TREEVIEW, kTreeId, NULL);
  BindControl(BIND_BUTTON, kNewButton, NULL);
  AddAnchor(kTreeId, 1, 1, 0, 0);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  AddAnchor(kNewButton, 0, 0, 0, 1);
}

void CMailFolderPickerDlg::OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl*) {
  if (nTreeId != kTreeId) return;
  m_bFoldersCreated = 0;
  // The pictures and the expansion mode are put in place before Init is called, as are the
  // session, the option and the excluded set that Pick hands over.
  for (int i = 0; i < CFolderTreeCtrl::kImageCount; ++i) m_Tree.m_nBitmapIds[i] = kBitmaps[i];
  m_Tree.m_bLazyExpand = 0;
  if (!m_Tree.Init(m_pSession, GetDlgItem(nTreeId))) return;
  // The folder to preselect may have no row in this tree, so it is looked up first and the root is
  // selected instead.
  if (m_pFolder && m_Tree.FindItem(m_pFolder, NULL)) m_Tree.SelectAndExpand(m_pFolder);
  else m_Tree.SelectRoot();
}

void CMailFolderPickerDlg::OnTreeCtrlNotify(int nTreeId, CKLVTreeCtrl*, NMHDR* pNotify) {
  if (nTreeId == kTreeId) m_Tree.HandleNotify(pNotify);
}

BOOL CMailFolderPickerDlg::OnApply() {
  // The rows carry CMapiFolder pointers as their data. The result replaces the preselected folder,
  // and is NULL when nothing is selected.
  m_pFolder = static_cast<CMapiFolder*>(m_Tree.GetSelectedData());
  return TRUE;
}

void CMailFolderPickerDlg::OnButton(int nId) {
  if (nId == kNewButton) NewFolder();
}

// Asks for a name under the selected folder and makes the folder at once, not when OK is pressed.
// That is why OnCancel has to delete it again.
void CMailFolderPickerDlg::NewFolder() {
  CMapiFolder* pParent = static_cast<CMapiFolder*>(m_Tree.GetSelectedData());
  if (!pParent) return;
  CString path = pParent->GetDisplayPath(m_pSession);
  CString name = "Untitled";
  // A plain framework window is enough here: its two edits are bound to the local strings, so name
  // holds the typed text after OK.
  CKLVDialog dlg(kNewTemplate, this);
  dlg.BindControl(BIND_TEXT, kNewPathEdit, &path);
  dlg.SetReadOnly(kNewPathEdit, 1);
  dlg.BindControl(BIND_TEXT, kNewNameEdit, &name);
  if (dlg.DoModal() != IDOK) return;
  CMapiFolder* pNew = NULL;
  int bCreated = 0;
  if (!pParent->CreateSubfolder(name, &pNew, FALSE, &bCreated, FALSE) || !pNew) {
    AfxMessageBox(pParent->GetStatusText(), MB_ICONERROR);
    return;
  }
  // The new row goes under its parent, is sorted in among its siblings and is then selected, so
  // that pressing OK straight away chooses the new folder.
  HTREEITEM hParent = m_Tree.FindItem(pParent, NULL);
  m_Tree.AddItem(pNew, pNew->m_strName, NULL, m_Tree.m_nImages[CFolderTreeCtrl::IMAGE_FOLDER], FALSE, TRUE, NULL,
                 hParent);
  m_Tree.SortChildren(hParent);
  m_Tree.SelectAndExpand(pNew);
  // The call can succeed without having made a folder. Only folders really made here are recorded;
  // otherwise Cancel would delete one that existed before.
  if (bCreated) {
    m_CreatedParents.Add(pParent);
    m_CreatedFolders.Add(pNew);
    m_bFoldersCreated = 1;
  }
}

void CMailFolderPickerDlg::OnCancel() {
  // Newest first: a folder made inside another new folder goes before its parent does.
  for (INT_PTR i = m_CreatedFolders.GetSize() - 1; i >= 0; --i)
    static_cast<CMapiFolder*>(m_CreatedParents[i])
        ->DeleteSubfolder(static_cast<CMapiFolder*>(m_CreatedFolders[i]));
  // The two lists run in parallel, entry i of one being the parent of entry i of the other, so
  // they are emptied together.
  m_CreatedParents.RemoveAll();
  m_CreatedFolders.RemoveAll();
  CKLVDialog::OnCancel();
}
