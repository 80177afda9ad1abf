// The mail folder browse window: the tree of the profile's stores, the preselected or checked
// targets, OK handing the choice to the caller's folder objects, New for subfolders and .pst
// files, and checking or clearing whole branches.
#include "dialogs/settings/CFolderBrowseDlg.h"

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"

namespace {
const int kTree = 1010;
const int kNewButton = 1023;
const int kSelectSubfolders = 1024;
const int kDeselectSubfolders = 1025;
const int kNewTemplate = 220;
const int kNewParentEdit = 1067;
const int kNewNameEdit = 1066;
}  // namespace

CFolderBrowseDlg::CFolderBrowseDlg(UINT nTemplateId, CWnd* pParent)
    : CKLVDialog(nTemplateId, pParent),
      m_bSingleSelect(0),
      m_pTarget(NULL),
      m_pTargets(NULL),
      m_pSession(NULL),
      m_bFilling(0),
      m_bStoresSelectable(0),
      m_bPstMode(0),
      m_bShowDeletedItems(0),
      m_strNewFolderName("Untitled") {
  BindControl(BIND_BUTTON, kNewButton, NULL);
  AddAnchor(kTree, 1, 1, 0, 0);
  AddAnchor(kNewButton, 0, 0, 0, 1);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
}

// The stores made by AddPersonalFoldersFile belong to this window, and CPtrArray does not delete
// what its pointers refer to. They must live as long as the window because tree nodes refer to
// them.
CFolderBrowseDlg::~CFolderBrowseDlg() {
  for (INT_PTR i = 0; i < m_CreatedStores.GetSize(); ++i) delete static_cast<CMsgStore*>(m_CreatedStores[i]);
}

// Shared part of both setups. m_bPstMode and m_bShowDeletedItems are copied into the tree's
// options here, so setting them later has no effect on the tree.
void CFolderBrowseDlg::Setup(CMapiSession* pSession) {
  m_pSession = pSession;
  // The own session works over the caller's MAPI interface but lists stores and folders for
  // itself, so the tree's objects are separate from those of the caller.
  if (pSession) m_OwnSession.Borrow(pSession->GetInterface());
  m_bFilling = 0;
  m_Tree.m_bShowSizes = 0;
  m_Tree.m_nBitmapIds[CFolderTreeCtrl::IMAGE_FOLDER] = 137;
  m_Tree.m_nBitmapIds[CFolderTreeCtrl::IMAGE_INBOX] = 138;
  m_Tree.m_nBitmapIds[CFolderTreeCtrl::IMAGE_SENT_ITEMS] = 136;
  m_Tree.m_nBitmapIds[CFolderTreeCtrl::IMAGE_DRAFTS] = 141;
  m_Tree.m_nBitmapIds[CFolderTreeCtrl::IMAGE_STORE] = 139;
  m_Tree.m_nBitmapIds[CFolderTreeCtrl::IMAGE_DEFAULT_STORE] = 140;
  m_Tree.m_bMailFoldersOnly = 1;
  m_Tree.m_bHideOutbox = 1;
  m_Tree.m_bHideDeletedItems = !m_bShowDeletedItems;
  m_Tree.m_bStoresOnly = m_bPstMode;
  BindControl(BIND_TREEVIEW, kTree, NULL);
}

// pTarget serves both ways: its identity selects the first node, and OnApply switches it to the
// chosen folder.
void CFolderBrowseDlg::SetupSingleSelect(CMapiSession* pSession, CMapiFolder* pTarget) {
  m_bSingleSelect = 1;
  m_pTarget = pTarget;
  Setup(pSession);
}

void CFolderBrowseDlg::SetupMultiSelect(CMapiSession* pSession, CMapiFolderArray* pTargets) {
  m_bSingleSelect = 0;
  m_pTargets = pTargets;
  Setup(pSession);
  // The two branch buttons are bound only here because they act on check marks, which the choice
  // of a single folder does not use.
  BindControl(BIND_BUTTON, kSelectSubfolders, NULL);
  BindControl(BIND_BUTTON, kDeselectSubfolders, NULL);
  AddAnchor(kSelectSubfolders, 1, 0, 0, 1);
  AddAnchor(kDeselectSubfolders, 1, 0, 0, 1);
}

// Reads the caller's objects and not the tree, so a new choice shows up here only after OnApply
// has succeeded. Without a target or list the text is empty.
CString CFolderBrowseDlg::GetSelectionText() {
  if (m_bSingleSelect) return m_pTarget ? m_pTarget->m_strName : CString();
  CString text;
  for (INT_PTR i = 0; m_pTargets && i < m_pTargets->GetSize(); ++i) {
    if (i > 0) text += "; ";
    text += (*m_pTargets)[i].m_strName;
  }
  return text;
}

void CFolderBrowseDlg::ShowError(const CString& text) { AfxMessageBox(text, MB_ICONERROR); }

// ---- Filling and opening ----------------------------------------------------------------------------

HTREEITEM CFolderBrowseDlg::FindTargetItem(const CMapiFolder& target) {
  // The tree is searched by object pointer, and the caller's folder is a different object from the
  // one in the tree. The entry IDs therefore lead first to the own session's store and then to its
  // folder.
  CMsgStore* pStore = m_OwnSession.FindStore(target.m_StoreEntryID, NULL);
  if (!pStore) return NULL;
  // A target can stand for a whole store; then its entry ID equals the store's own, and the
  // store's node is the one wanted.
  if (target.m_EntryID.IsEqual(pStore->m_EntryID)) return m_Tree.FindItem(pStore, NULL);
  CMapiFolder* pFolder = pStore->FindFolderByEntryID(target.m_EntryID);
  return pFolder ? m_Tree.FindItem(pFolder, NULL) : NULL;
}

void CFolderBrowseDlg::OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl*) {
  if (nTreeId != kTree) return;
  // Stores and folders have to be loaded before Init, which builds the tree from this session.
  m_OwnSession.EnumStores(FALSE);
  m_OwnSession.LoadAllFolders(TRUE);
  // While this is set, OnTreeCtrlNotify does not change the OK button for selection changes that
  // come from building the tree.
  m_bFilling = 1;
  BOOL bFilled = m_Tree.Init(&m_OwnSession, GetDlgItem(kTree));
  m_bFilling = 0;
  if (!bFilled) return;
  CTreeCtrl* pTree = m_Tree.GetTreeCtrl();
  if (m_bSingleSelect) {
    HTREEITEM hItem = m_pTarget ? FindTargetItem(*m_pTarget) : NULL;
    // Runs after m_bFilling has been cleared, so this selection is treated like one made by the
    // user.
    if (hItem && pTree->SelectItem(hItem)) pTree->Expand(hItem, TVE_EXPAND);
    return;
  }
  for (INT_PTR i = 0; m_pTargets && i < m_pTargets->GetSize(); ++i) {
    HTREEITEM hItem = FindTargetItem((*m_pTargets)[i]);
    if (!hItem) continue;
    m_Tree.CheckItem(static_cast<CObject*>(m_Tree.GetItemData(hItem)));
    // The store and the nearest folder above, so that every checked folder shows.
    for (HTREEITEM h = pTree->GetParentItem(hItem); h; h = pTree->GetParentItem(h)) {
      if (!pTree->GetParentItem(h) || h == pTree->GetParentItem(hItem)) pTree->Expand(h, TVE_EXPAND);
    }
  }
}

BOOL CFolderBrowseDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  if (m_bSingleSelect)
    if (CWnd* pOk = GetDlgItem(IDOK)) pOk->EnableWindow(m_Tree.GetSelectedData() != NULL);
  return bResult;
}

void CFolderBrowseDlg::OnTreeCtrlNotify(int nTreeId, CKLVTreeCtrl*, NMHDR* pNotify) {
  if (nTreeId != kTree) return;
  if (m_bSingleSelect && !m_bFilling && pNotify->code == TVN_SELCHANGED) {
    CObject* pData = static_cast<CObject*>(m_Tree.GetItemData(reinterpret_cast<NMTREEVIEW*>(pNotify)->itemNew.hItem));
    BOOL bStore = pData && pData->IsKindOf(RUNTIME_CLASS(CMsgStore));
    // A store enables OK only if m_bStoresSelectable is set; a folder always does, and an empty
    // selection never does.
    BOOL bEnable = pData && (!bStore || m_bStoresSelectable);
    if (CWnd* pOk = GetDlgItem(IDOK)) pOk->EnableWindow(bEnable);
  }
  // The tree gets its notifications in both modes and during filling too; only the OK button logic
  // above is conditional.
  m_Tree.HandleNotify(pNotify);
}

// ---- OK -----------------------------------------------------------------------------------------------

BOOL CFolderBrowseDlg::OnApply() {
  if (!m_pSession) return FALSE;
  if (m_bSingleSelect) {
    CMapiFolder* pChosen = static_cast<CMapiFolder*>(m_Tree.GetSelectedData());
    if (!pChosen || !m_pTarget) return FALSE;
    // The chosen object belongs to the own session, which ends with this window. The caller's
    // session therefore switches the caller's folder object, and no pointer into the tree is
    // handed out.
    if (!m_pSession->SwitchFolder(m_pTarget, pChosen)) {
      ShowError(m_pSession->GetStatusText());
      return FALSE;
    }
    return TRUE;
  }
  CPtrArray checked;
  m_Tree.GetCheckedData(checked, NULL);
  CMapiFolderArray chosen;
  chosen.SetSize(checked.GetSize());
  // Only the identities are taken over, in the order in which the tree reports the checked nodes;
  // SwitchFolders then brings the caller's list in line with them.
  for (INT_PTR i = 0; i < checked.GetSize(); ++i) chosen[i].CopyIdentity(*static_cast<CMapiFolder*>(checked[i]));
  if (!m_pTargets || !m_pSession->SwitchFolders(*m_pTargets, chosen)) {
    ShowError(m_pSession->GetStatusText());
    return FALSE;
  }
  return TRUE;
}

// ---- Buttons ------------------------------------------------------------------------------------------

void CFolderBrowseDlg::OnButton(int nId) {
  switch (nId) {
    case kNewButton:
      // In personal-folders-file mode the tree lists stores only, so New adds a store instead of a
      // folder.
      if (m_bPstMode) AddPersonalFoldersFile();
      else NewFolder();
      break;
    case kSelectSubfolders: SelectSubfolders(); break;
    case kDeselectSubfolders: DeselectSubfolders(); break;
    default: break;
  }
}

// Applies one check state below every checked node. The checked nodes are collected before
// anything changes, so children that are checked on the way are not taken up as further starting
// points. With nothing checked, nothing happens.
void CFolderBrowseDlg::SetSubfolderChecks(BOOL bCheck) {
  CPtrArray checked;
  m_Tree.GetCheckedData(checked, NULL);
  for (INT_PTR i = 0; i < checked.GetSize(); ++i)
    m_Tree.SetChildrenCheck(m_Tree.FindItem(static_cast<CObject*>(checked[i]), NULL), bCheck);
}

void CFolderBrowseDlg::SelectSubfolders() { SetSubfolderChecks(TRUE); }
void CFolderBrowseDlg::DeselectSubfolders() { SetSubfolderChecks(FALSE); }

// Creates a folder under the selected node, which in the window for several folders need not be a
// checked one.
void CFolderBrowseDlg::NewFolder() {
  CMapiFolder* pParent = static_cast<CMapiFolder*>(m_Tree.GetSelectedData());
  if (!pParent) {
    ShowError("You must first select a mail folder under which you would like to create your new folder.");
    return;
  }
  // A copy, so that the dialog's bound text is never the folder's own name.
  CString parentName = pParent->m_strName;
  CKLVDialog dlg(kNewTemplate, this);
  dlg.BindControl(BIND_TEXT, kNewParentEdit, &parentName);
  dlg.SetReadOnly(kNewParentEdit, 1);
  dlg.BindControl(BIND_TEXT, kNewNameEdit, &m_strNewFolderName);
  // Each failure reports and asks again; only Cancel or a newly created folder ends the loop. The
  // name is a member, so the text typed before is offered again in the next round.
  for (;;) {
    if (dlg.DoModal() != IDOK) return;
    if (m_strNewFolderName.IsEmpty()) {
      ShowError("You must enter a name for the new folder.\nClick 'Cancel' if you do not want to create a new folder.");
      continue;
    }
    CMapiFolder* pNew = NULL;
    int bCreated = 0;
    if (!pParent->CreateSubfolder(m_strNewFolderName, &pNew, FALSE, &bCreated, FALSE) || !pNew) {
      ShowError(pParent->GetStatusText());
      continue;
    }
    // The call can succeed with a folder that was there already; bCreated tells the two cases
    // apart, and an existing folder is not added to the tree a second time.
    if (!bCreated) {
      ShowError("The folder '" + m_strNewFolderName + "' already exists under the folder '" + parentName +
                "'.\nPlease enter a unique name for your new folder.");
      continue;
    }
    // The store ID is part of the folder's identity: FindTargetItem looks up the store by it
    // before it looks for the folder.
    pNew->m_StoreEntryID.Copy(pParent->m_StoreEntryID);
    HTREEITEM hParent = m_Tree.FindItem(pParent, NULL);
    m_Tree.AddItem(pNew, pNew->m_strName, NULL, m_Tree.m_nImages[CFolderTreeCtrl::IMAGE_FOLDER], FALSE, TRUE, NULL,
                   hParent);
    m_Tree.SelectAndExpand(pNew);
    return;
  }
}

// Adds a .pst file to the mail profile and shows it as a store. A path that does not exist yet is
// first created from a template file, while an existing file is first checked against the profile.
// Then the profile entry is made, the store's ID is looked up, the store is opened and a node is
// added.
void CFolderBrowseDlg::AddPersonalFoldersFile() {
  CString installFolder = CRegistryKey::GetAppPath("Kelvanta");
  CFileSystem files;
  CString path;
  CString fileName;
  BOOL bCancelled = FALSE;
  if (!files.ShowOpenFileDialog(path, "pst", "(*.pst)|*.pst||", this, bCancelled, &fileName) || bCancelled) return;
  // Cuts the four characters of ".pst": "Archive.pst" has 11 characters, so the first 7 give
  // "Archive". A name of four characters or fewer gives an empty display name.
  CString displayName = fileName.Left(fileName.GetLength() > 4 ? fileName.GetLength() - 4 : 0);
  BOOL bFound = FALSE;
  if (!files.FileExists(path, bFound)) {
    ShowError(files.m_Status.GetText());
    return;
  }
  if (!bFound) {
    // NewPST.dat in the installation folder is the empty starting file for a new store; the copy
    // has to exist before the profile entry points to it.
    if (!files.CopyOneFile(installFolder + "NewPST.dat", path, TRUE)) return;
  } else {
    // The look-up answers TRUE with an empty ID when no store uses the file.
    CBinaryValue existing;
    if (!m_OwnSession.FindPstStoreID(path, existing)) {
      ShowError(m_OwnSession.GetStatusText());
      return;
    }
    if (!existing.IsEmpty()) {
      ShowError("The personal folders file you selected, '" + path + "' is already in your mail profile.");
      return;
    }
  }
  if (!m_pSession->AddPstToProfile(path, displayName)) {
    ShowError(m_pSession->GetStatusText());
    return;
  }
  CMapiSession shared;
  CMsgStore* pStore = new CMsgStore;
  // The look-up can only follow AddPstToProfile, since it searches the stores of the profile.
  // Until the store is put into m_CreatedStores, each failing path below deletes it itself.
  if (!shared.LogonShared() || !shared.FindPstStoreID(path, pStore->m_StoreEntryID)) {
    ShowError(shared.GetStatusText());
    delete pStore;
    return;
  }
  if (pStore->m_StoreEntryID.IsEmpty()) {
    ShowError("Could not find the personal folders file '" + path + "' among the stores of your mail profile.");
    delete pStore;
    return;
  }
  if (!m_pSession->OpenStore(pStore)) {
    ShowError(m_pSession->GetStatusText());
    delete pStore;
    return;
  }
  // Ownership passes to the window here, after the last step that can return early; the destructor
  // deletes the store.
  m_CreatedStores.Add(pStore);
  // Chosen on OK, the store is opened through the caller's session, which must list it, at
  // its folder root, as the stores it listed before are.
  if (!pStore->GetIpmSubtreeID(pStore->m_EntryID)) pStore->m_EntryID.Copy(pStore->m_StoreEntryID);
  m_pSession->EnumStores();
  pStore->m_strName = displayName;
  m_Tree.AddItem(pStore, displayName, NULL, m_Tree.m_nImages[CFolderTreeCtrl::IMAGE_STORE], FALSE, TRUE, NULL, NULL);
  m_Tree.SelectAndExpand(pStore);
  // The new node was added at the top level, so that level is sorted again.
  m_Tree.SortChildren(NULL);
}
