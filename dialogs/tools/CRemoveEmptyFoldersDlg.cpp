// The removal of empty mail folders: the scan, the list and the removal.
#include "dialogs/tools/CRemoveEmptyFoldersDlg.h"

#include "corelib/CMsgStore.h"
#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"

namespace {
const int kTemplate = 192;
const int kList = 1126;
const int kScanAnimation = 184;
const int kRemoveAnimation = 192;
const char kCaption[] = "Remove Empty Mail Folders";

// Gives the form in which names are stored and looked up in both name maps, so that "Drafts" and
// "DRAFTS" count as the same folder.
CString UpperName(const CMapiFolder& folder) {
  CString name = folder.m_strName;
  name.MakeUpper();
  return name;
}
}  // namespace

// The progress callbacks receive only the progress window, so they reach the dialog, and through
// it the lists and the session, by this pointer. One dialog at a time can be served: a newer one
// takes the pointer over.
CRemoveEmptyFoldersDlg* CRemoveEmptyFoldersDlg::s_pCurrent = NULL;

CRemoveEmptyFoldersDlg::CRemoveEmptyFoldersDlg() : CKLVDialog(kTemplate, NULL), m_pConfig(NULL), m_bCancelled(0) {
  s_pCurrent = this;
}

CRemoveEmptyFoldersDlg::~CRemoveEmptyFoldersDlg() {
  // The pointer is cleared only if it still names this object, so an older dialog that goes away
  // does not cut off a newer one.
  if (s_pCurrent == this) s_pCurrent = NULL;
}

// Scans first and declares the window's controls only when there is something to list. After FALSE
// the caller tells the cases apart by m_bCancelled and the text in m_Status.
BOOL CRemoveEmptyFoldersDlg::FindEmptyFolders(CMapiSession* pSession) {
  m_Session.Borrow(pSession->GetInterface());
  if (!RunToolProgress(NULL, TOOL_PROGRESS_ONE_BAR, kCaption, kScanAnimation, EmptyFolderScanCallback)) return FALSE;
  BindControl(BIND_LISTVIEW, kList, NULL);
  AddAnchor(kList, 1, 1, 0, 0);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  AddAnchor(1166, 0, 0, 0, 1);
  AddAnchor(1167, 0, 0, 0, 1);
  return TRUE;
}

int EmptyFolderScanCallback(CKLVProgressDlg* pProgress) {
  CRemoveEmptyFoldersDlg* pDialog = CRemoveEmptyFoldersDlg::s_pCurrent;
  if (!pDialog) return FALSE;
  BOOL bResult = ProgressWindowUp(pProgress) && pDialog->ScanStores(pProgress);
  // A progress window that never came up counts as cancelled too, so the caller does not show an
  // error box with no text set by the scan.
  pDialog->m_bCancelled = pProgress->IsCancelled() || !ProgressWindowUp(pProgress);
  return bResult;
}

int EmptyFolderRemoveCallback(CKLVProgressDlg* pProgress) {
  CRemoveEmptyFoldersDlg* pDialog = CRemoveEmptyFoldersDlg::s_pCurrent;
  if (!pDialog) return FALSE;
  BOOL bResult = ProgressWindowUp(pProgress) && pDialog->RemoveFolders(pProgress);
  pDialog->m_bCancelled = pProgress->IsCancelled() || !ProgressWindowUp(pProgress);
  return bResult;
}

int CRemoveEmptyFoldersDlg::PruneStore(CMsgStore* pStore) {
  pStore->GetDefaultFolders();
  // Runs from the last folder to the first because removal shifts the later ones down: with
  // folders 0 to 4, taking out 3 leaves 2, 1 and 0 where they were.
  for (int i = pStore->GetSubfolderCount() - 1; i >= 0; --i) {
    CMapiFolder* pFolder = pStore->GetSubfolder(i);
    CString name = UpperName(*pFolder);
    CString dummy;
    if (pFolder->m_EntryID.IsEqual(pStore->m_DeletedItemsID)) {
      // The name is remembered across stores, so a top folder of the same name in a store pruned
      // later is dropped too, even when it is not that store's own Deleted Items.
      m_DeletedItemsNames[name] = "";
      pStore->RemoveSubfolder(pFolder);
    } else if (name == "DRAFTS" || m_DeletedItemsNames.Lookup(name, dummy)) {
      pStore->RemoveSubfolder(pFolder);
    }
  }
  return pStore->GetTotalSubfolderCount();
}

// Loads the whole folder tree, prunes every store, then checks what is left. The pointers
// collected in m_Found refer to folders in the tree of m_Session, so that tree must stay loaded as
// long as the list is in use.
BOOL CRemoveEmptyFoldersDlg::ScanStores(CKLVProgressDlg* pProgress) {
  m_Found.RemoveAll();
  m_SpecialNames.RemoveAll();
  m_DeletedItemsNames.RemoveAll();
  pProgress->SetText("Enumerating mail folders...");
  if (!m_Session.EnumStores()) {
    m_Status.SetText(m_Session.GetStatusText());
    return FALSE;
  }
  if (pProgress->IsCancelled()) return FALSE;
  if (!m_Session.LoadAllFolders(FALSE)) {
    m_Status.SetText(m_Session.GetStatusText());
    return FALSE;
  }
  if (pProgress->IsCancelled()) return FALSE;
  int nTotal = 0;
  // Pass 0 takes the default store and pass 1 the others, so the default store's Deleted Items
  // name is known before the other stores are pruned. The total for the bar is ready only after
  // both passes, hence the separate loop for checking.
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < m_Session.GetStoreCount(); ++s) {
      CMsgStore* pStore = m_Session.GetStore(s);
      if (pStore->IsDefaultStore() == (pass == 0)) nTotal += PruneStore(pStore);
    }
  pProgress->SetRange(nTotal, 1);
  pProgress->SetText("Checking folders...");
  // The default store goes first again: the special names it adds to m_SpecialNames then protect
  // top folders of the same name in the other stores.
  for (int pass = 0; pass < 2; ++pass)
    for (int s = 0; s < m_Session.GetStoreCount(); ++s) {
      CMsgStore* pStore = m_Session.GetStore(s);
      if (pStore->IsDefaultStore() != (pass == 0)) continue;
      if (!pProgress->Step(1)) return FALSE;
      for (int i = 0; i < pStore->GetSubfolderCount(); ++i)
        if (!CheckFolder(pStore, pStore->GetSubfolder(i), pProgress, TRUE)) return FALSE;
    }
  if (m_Found.GetSize() == 0) {
    m_Status.SetText("No empty folders were found.");
    return FALSE;
  }
  return TRUE;
}

// Visits the subfolders before the folder itself and adds it to m_Found if it is an empty mail
// folder. TRUE only means that the scan may go on, not that the folder was empty; FALSE comes from
// a refused progress step.
BOOL CRemoveEmptyFoldersDlg::CheckFolder(CMsgStore* pStore, CMapiFolder* pFolder, CKLVProgressDlg* pProgress,
                                         BOOL bTopLevel) {
  if (!pProgress->Step(1)) return FALSE;
  for (int i = 0; i < pFolder->GetSubfolderCount(); ++i)
    if (!CheckFolder(pStore, pFolder->GetSubfolder(i), pProgress, FALSE) && pProgress->IsCancelled()) return FALSE;
  const CString name = UpperName(*pFolder);
  CString dummy;
  // Top folders are passed over when their name was recorded as special or when they are the
  // configured default location or spam folder. Their subfolders have already been checked by the
  // loop above.
  if (bTopLevel && (m_SpecialNames.Lookup(name, dummy) ||
                    pFolder->m_EntryID.IsEqual(m_pConfig->m_General.DefaultLocFolder.m_EntryID) ||
                    pFolder->m_EntryID.IsEqual(m_pConfig->m_Spam.SpamLocation.m_EntryID)))
    return TRUE;
  // A folder with subfolders is not empty, even if they all are. With an empty B inside an
  // otherwise empty A, only B is listed; A can turn up in a scan made after B is gone.
  if (pFolder->GetSubfolderCount() > 0) return TRUE;
  int nCount = 0;
  // A count that cannot be read is treated like a folder with content, so an unreadable folder is
  // never offered for removal.
  if (!pFolder->GetContentsCount(&nCount) || nCount > 0 || pFolder->GetMessageCount() > 0) return TRUE;
  const CBinaryValue& id = pFolder->m_EntryID;
  if (id.IsEqual(pStore->m_InboxID) || id.IsEqual(pStore->m_OutboxID) || id.IsEqual(pStore->m_SentItemsID) ||
      id.IsEqual(pStore->m_DeletedItemsID)) {
    m_SpecialNames[name] = "";
    return TRUE;
  }
  // An empty folder of another kind, such as a calendar, is not listed, but its name is recorded
  // and keeps top folders of that name checked later off the list.
  if (IsMailFolder(*pFolder)) m_Found.Add(pFolder);
  else m_SpecialNames[name] = "";
  return TRUE;
}

void CRemoveEmptyFoldersDlg::OnFillListCtrl(int nListId, CKLVListCtrl*) {
  if (nListId != kList) return;
  m_List.Attach(GetDlgItem(kList));
  m_List.SetCheckBoxes(TRUE);
  m_List.SetNameColumn(FALSE, LIST_TEXT);
  for (INT_PTR i = 0; i < m_Found.GetSize(); ++i) {
    CMapiFolder* pFolder = static_cast<CMapiFolder*>(m_Found[i]);
    CListRow row(1);
    row.SetCellText(0, pFolder->GetDisplayPath(&m_Session));
    m_List.AddRow(-1, row, pFolder, 0, FALSE);
    // The row just added is the last one only while the list is unsorted, so sorting waits until
    // every row is in and checked.
    m_List.CheckItem(m_List.GetItemCount() - 1, TRUE);
  }
  m_List.SortByColumn(0);
}

BOOL CRemoveEmptyFoldersDlg::OnApply() {
  m_ToRemove.RemoveAll();
  m_Removed.RemoveAll();
  m_KeptPaths.RemoveAll();
  // The item data of a row is its folder pointer, which ties the checked rows to the scanned
  // folders.
  for (int i = 0; i < m_List.GetItemCount(); ++i)
    if (m_List.GetCheck(i)) m_ToRemove.Add(m_List.GetItemData(i));
  BOOL bDone = RunToolProgress(this, TOOL_PROGRESS_ONE_BAR, kCaption, kRemoveAnimation, EmptyFolderRemoveCallback);
  // The folders removed are gone whatever the outcome: their rows go too.
  for (INT_PTR i = 0; i < m_Removed.GetSize(); ++i) {
    // By now these pointers serve as keys only and must not be followed. They are taken out of
    // m_Found as well, so a later fill of the list cannot reach a removed folder.
    m_List.DeleteItemByData(m_Removed[i]);
    for (INT_PTR j = m_Found.GetSize() - 1; j >= 0; --j)
      if (m_Found[j] == m_Removed[i]) m_Found.RemoveAt(j);
  }
  if (bDone) {
    CString text = "Operation completed successfully.";
    for (INT_PTR i = 0; i < m_KeptPaths.GetSize(); ++i)
      text += "\nThe folder '" + m_KeptPaths[i] + "' was not removed because it is no longer empty.";
    ShowToolInfo(this, text);
  }
  return bDone;
}

BOOL CRemoveEmptyFoldersDlg::IsStillEmpty(CMapiFolder* pFolder) {
  int nCount = 0;
  if (!pFolder->GetContentsCount(&nCount) || nCount > 0) return FALSE;
  // The loaded folder knows only the subfolders found by the scan, so a second object with the
  // same identity is opened and its subfolders are read anew. A failure at any step answers FALSE,
  // and the folder is kept.
  CMapiFolder probe;
  probe.CopyIdentity(*pFolder);
  if (!m_Session.OpenFolder(&probe, NULL) || !probe.LoadFolders(TRUE, FALSE)) return FALSE;
  return probe.GetSubfolderCount() == 0;
}

// Works through m_ToRemove and stops at the first error or at Cancel. Removals made until then
// stand, and m_Removed names them for OnApply.
BOOL CRemoveEmptyFoldersDlg::RemoveFolders(CKLVProgressDlg* pProgress) {
  pProgress->SetRange(int(m_ToRemove.GetSize()), 1);
  pProgress->SetText("Removing empty folders...");
  CMsgStore* pDefault = m_Session.GetDefaultStore();
  if (!pDefault) {
    m_Status.SetText("Could not locate the default message store.");
    ShowToolError(pProgress, m_Status.GetText());
    return FALSE;
  }
  CMapiFolder deletedItems;
  if (!pDefault->GetDefaultFolders() || !pDefault->OpenDeletedItems(deletedItems)) {
    m_Status.SetText(pDefault->GetStatusText());
    ShowToolError(pProgress, m_Status.GetText());
    return FALSE;
  }
  for (INT_PTR i = 0; i < m_ToRemove.GetSize(); ++i) {
    if (!pProgress->Step(1)) return FALSE;
    CMapiFolder* pFolder = static_cast<CMapiFolder*>(m_ToRemove[i]);
    CMapiFolder* pParent = m_Session.FindParentFolder(pFolder);
    if (!pParent) {
      m_Status.SetText("Could not locate the parent folder for the folder '" + pFolder->m_strName + "'.");
      ShowToolError(pProgress, m_Status.GetText());
      return FALSE;
    }
    // Mail may have arrived since the scan: such a folder stays, and so does its mail.
    if (!IsStillEmpty(pFolder)) {
      m_KeptPaths.Add(pFolder->GetDisplayPath(&m_Session));
      continue;
    }
    CMapiFolder* pInDeleted = NULL;
    // The folder in Deleted Items is created before the original is deleted, so if this fails the
    // original is still in place.
    if (!deletedItems.CreateSubfolder(pFolder->m_strName, &pInDeleted, FALSE, NULL, TRUE)) {
      m_Status.SetText(deletedItems.GetStatusText());
      ShowToolError(pProgress, m_Status.GetText());
      return FALSE;
    }
    if (!pParent->DeleteSubfolder(pFolder)) {
      m_Status.SetText(pParent->GetStatusText());
      ShowToolError(pProgress, m_Status.GetText());
      return FALSE;
    }
    // Recorded only after the deletion succeeded, so a folder that failed keeps its row.
    m_Removed.Add(pFolder);
  }
  return TRUE;
}
