// The removal of empty mail folders: a scan of every store of the profile for empty mail
// folders, the list of them with check boxes, and the removal of the checked ones (each leaves
// a folder of its name in the default store's Deleted Items).
#pragma once

#include "corelib/CMapiSession.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "platform/mfc/CMapStringToString.h"
#include "platform/mfc/CPtrArray.h"

class CConfigZB;
class CMsgStore;

class CRemoveEmptyFoldersDlg : public CKLVDialog {
 public:
  CRemoveEmptyFoldersDlg();
  ~CRemoveEmptyFoldersDlg() override;

  // Runs the scan; TRUE when at least one empty folder was found and the window may run.
  BOOL FindEmptyFolders(CMapiSession* pSession);
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;
  BOOL OnApply() override;

  BOOL ScanStores(CKLVProgressDlg* pProgress);
  BOOL CheckFolder(CMsgStore* pStore, CMapiFolder* pFolder, CKLVProgressDlg* pProgress, BOOL bTopLevel);
  BOOL RemoveFolders(CKLVProgressDlg* pProgress);

  static CRemoveEmptyFoldersDlg* s_pCurrent;

  CConfigZB* m_pConfig;
  CMapiSession m_Session;
  int m_bCancelled;
  CPtrArray m_Found;
  CPtrArray m_ToRemove;
  CMapStringToString m_SpecialNames;
  CMapStringToString m_DeletedItemsNames;
  CKLVListCtrl m_List;
  // Filled by the removal: the folders removed (their objects are gone; only the addresses
  // are kept, to take their rows away) and the display paths of folders kept because they
  // were no longer empty.
  CPtrArray m_Removed;
  CStringArray m_KeptPaths;

 private:
  // Drops the Deleted Items folder, "Drafts" and folders named like a Deleted Items folder from
  // the top of the store; answers the number of folders left below its top.
  int PruneStore(CMsgStore* pStore);
  // Re-reads the folder: no subfolders and no messages.
  BOOL IsStillEmpty(CMapiFolder* pFolder);
};

int EmptyFolderScanCallback(CKLVProgressDlg* pProgress);
int EmptyFolderRemoveCallback(CKLVProgressDlg* pProgress);
