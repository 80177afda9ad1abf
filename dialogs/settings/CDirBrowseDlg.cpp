// The folder browse window: the process-wide resource table, the tree filled from the path to
// show, OK following the selected node, the path as typed, and New creating a subfolder.
#include "dialogs/settings/CDirBrowseDlg.h"

#include "corelib/CFileSystem.h"

namespace {
int g_resourceIds[CDirBrowseDlg::kResourceCount] = {0};

enum {
  kTemplate = 0,
  kTree = 1,
  kPathEdit = 2,
  kNewButton = 3,
  kNewTemplate = 17,
  kNewPathEdit = 18,
  kNewNameEdit = 19,
};
// The table entries of the tree's bitmaps, in the tree's order of node kinds.
const int kBitmapEntries[CDirTreeCtrl::kImageCount] = {5, 10, 7, 6, 11, 4, 9, 8, 12, 13, 14, 15, 16};
}  // namespace

void CDirBrowseDlg::SetResourceIds(const int table[kResourceCount]) {
  for (int i = 0; i < kResourceCount; ++i) g_resourceIds[i] = table[i];
}

int CDirBrowseDlg::GetResourceId(int entry) {
  return entry >= 0 && entry < kResourceCount ? g_resourceIds[entry] : 0;
}

INT_PTR CDirBrowseDlg::Browse(CWnd* pParent, const CString& caption, int nTreeOption, CString& rPath) {
  CDirBrowseDlg dlg(pParent);
  if (!caption.IsEmpty()) dlg.m_Caption = caption;
  dlg.m_bNetworkOnly = nTreeOption;
  dlg.m_strPath = rPath;
  INT_PTR nResult = dlg.DoModal();
  if (nResult == IDOK) rPath = dlg.m_strPath;
  return nResult;
}

CDirBrowseDlg::CDirBrowseDlg(CWnd* pParent)
    : CKLVDialog(UINT(GetResourceId(kTemplate)), pParent), m_bNetworkOnly(0) {
  for (int i = 0; i < CDirTreeCtrl::kImageCount; ++i) m_Tree.m_nBitmapIds[i] = GetResourceId(kBitmapEntries[i]);
  BindControl(BIND_TREEVIEW, GetResourceId(kTree), NULL);
  BindControl(BIND_BUTTON, GetResourceId(kNewButton), NULL);
  AddAnchor(GetResourceId(kTree), 1, 1, 0, 0);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  AddAnchor(GetResourceId(kNewButton), 0, 0, 0, 1);
}

void CDirBrowseDlg::SetPathText(const CString& path) {
  if (CWnd* pEdit = GetDlgItem(GetResourceId(kPathEdit))) pEdit->SetWindowText(path);
}

void CDirBrowseDlg::OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl*) {
  if (nTreeId != GetResourceId(kTree)) return;
  m_Tree.m_bNetworkOnly = m_bNetworkOnly;
  if (!m_Tree.Init(GetDlgItem(nTreeId))) return;
  if (m_strPath.IsEmpty()) return;
  SetPathText(m_strPath);
  m_Tree.SelectPath(m_strPath);
}

void CDirBrowseDlg::OnTreeCtrlNotify(int nTreeId, CKLVTreeCtrl*, NMHDR* pNotify) {
  if (nTreeId != GetResourceId(kTree)) return;
  if (pNotify->code == TVN_SELCHANGED) {
    CString path = m_Tree.GetSelectedPath();
    if (CWnd* pOk = GetDlgItem(IDOK)) pOk->EnableWindow(!path.IsEmpty());
    SetPathText(path);
  }
  m_Tree.HandleNotify(pNotify);
}

BOOL CDirBrowseDlg::OnApply() {
  // The edit's text as it stands: the user may have typed a path the tree does not show.
  m_strPath.Empty();
  if (CWnd* pEdit = GetDlgItem(GetResourceId(kPathEdit))) pEdit->GetWindowText(m_strPath);
  return TRUE;
}

void CDirBrowseDlg::OnButton(int nId) {
  if (nId == GetResourceId(kNewButton)) CreateSubfolder();
}

void CDirBrowseDlg::CreateSubfolder() {
  CString parent = m_Tree.GetSelectedPath();
  // Without a folder selected a bare name would land in the process's current folder.
  if (parent.IsEmpty()) return;
  CString name = "Untitled";
  CKLVDialog dlg(UINT(GetResourceId(kNewTemplate)), this);
  dlg.BindControl(BIND_TEXT, GetResourceId(kNewPathEdit), &parent);
  dlg.SetReadOnly(GetResourceId(kNewPathEdit), 1);
  dlg.BindControl(BIND_TEXT, GetResourceId(kNewNameEdit), &name);
  if (dlg.DoModal() != IDOK) return;
  CString path = parent;
  if (path.Right(1) != "\\") path += "\\";
  path += name;
  CFileSystem files;
  if (!files.MakeDirectory(path)) {
    AfxMessageBox(files.m_Status.GetText(), MB_ICONERROR);
    return;
  }
  m_Tree.RefreshSelected();
}
