// The duplicate viewer: the pairs the duplicate finder found, one at a time, the original above
// and the duplicate below, either copy deletable (moved to Deleted Items) or the pair skipped.
#pragma once

#include "corelib/CMapiFolderArray.h"
#include "corelib/CMapiMessage.h"
#include "corelib/CMapiSession.h"
#include "dialogs/framework/CKLVDialog.h"
#include "platform/mfc/CStringArray.h"

class CConfigZB;

class CDuplicateViewerDlg : public CKLVDialog {
 public:
  explicit CDuplicateViewerDlg(CWnd* pParent);
  ~CDuplicateViewerDlg() override;

  void SetupControls();
  BOOL OnInitDialog() override;
  void OnButton(int nId) override;
  // Advances to the next pair and shows it; past the last the viewer ends with OK.
  void ShowNextPair();
  BOOL LoadPair(int nIndex);
  // nWhich 1 the original, 2 the duplicate.
  BOOL DeleteMessage(int nWhich);
  // The chosen folder that holds a folder with that entry ID (hex), or NULL.
  CMapiFolder* FindChosenFolder(const CString& folderHex);

  CMapiMessage m_Duplicate;
  CMapiMessage m_Original;
  CMapiFolder* m_pDuplicateFolder;
  CMapiFolder* m_pOriginalFolder;
  CMapiSession* m_pSession;
  CConfigZB* m_pConfig;
  int m_nPairIndex;
  CMapiFolderArray m_Folders;
  // "folder$message" of the original, "%", the same of the duplicate; all in lower-case hex.
  CStringArray m_Pairs;

 private:
  void ShowMessage(CMapiMessage& message, CMapiFolder* pFolder, const int* pIds);
};
