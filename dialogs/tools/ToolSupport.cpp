// The shared parts of the mail management tools.
#include "dialogs/tools/ToolSupport.h"

#include "dialogs/settings/CFolderBrowseDlg.h"
#include "engine/CConfigZB.h"

namespace {
const int kIncludeSubfolders = 1103;
const int kBrowseButton = 5;
const int kSeveralFoldersTemplate = 163;
const int kOneFolderTemplate = 135;
}  // namespace

void BindFolderControls(CKLVDialog* pDialog, int* pIncludeSubfolders) {
  pDialog->BindControl(BIND_CHECK, kIncludeSubfolders, pIncludeSubfolders);
  pDialog->BindControl(BIND_BUTTON, kBrowseButton, NULL);
}

// The text is taken from the window object after DoModal, however it was closed, so callers get a
// text after Cancel as well.
CString BrowseMailFolders(CWnd* pParent, CMapiSession* pSession, CMapiFolderArray& rFolders) {
  CFolderBrowseDlg dlg(kSeveralFoldersTemplate, pParent);
  dlg.SetupMultiSelect(pSession, &rFolders);
  dlg.DoModal();
  return dlg.GetSelectionText();
}

CString BrowseMailFolder(CWnd* pParent, CMapiSession* pSession, CMapiFolder& rFolder, BOOL bStores) {
  CFolderBrowseDlg dlg(kOneFolderTemplate, pParent);
  dlg.m_bStoresSelectable = bStores;
  dlg.SetupSingleSelect(pSession, &rFolder);
  dlg.DoModal();
  return dlg.GetSelectionText();
}

// The progress window must be on the heap because Run deletes it; pProgress may not be used after
// that call. All its members are set beforehand, as the work starts within Run.
BOOL RunToolProgress(CWnd* pParent, UINT nTemplateId, const CString& caption, int nAviId, KLVProgressWork pfnWork) {
  CKLVProgressDlg* pProgress =
      new CKLVProgressDlg(pParent, nTemplateId, TOOL_MAIN_BAR, TOOL_MAIN_TEXT, TOOL_ANIMATION, TOOL_CANCEL);
  pProgress->m_nSecondaryTextId = TOOL_SECOND_TEXT;
  // The second bar exists only in the two-bar template, so its id is set for that one alone.
  if (nTemplateId == TOOL_PROGRESS_TWO_BARS) pProgress->m_nSecondaryBarId = TOOL_SECOND_BAR;
  pProgress->m_nAviResourceId = nAviId;
  pProgress->m_Caption = caption;
  pProgress->m_pfnWork = pfnWork;
  // Run deletes the window and waits for the work; IDCANCEL (closed by the user) and -1 (no
  // window) are not the work's TRUE.
  return pProgress->Run() == TRUE;
}

BOOL ProgressWindowUp(CKLVProgressDlg* pProgress) { return pProgress->m_hWnd != NULL; }

void ShowToolError(CWnd* pOwner, const CString& text) {
  CStatusMessage box;
  box.SetText(text);
  box.SetOwner(pOwner);
  box.ShowError();
}

void ShowToolInfo(CWnd* pOwner, const CString& text) {
  CStatusMessage box;
  box.SetText(text);
  box.SetOwner(pOwner);
  box.ShowInfo();
}

// The whole class must match: "IPF.Note" is accepted, while "IPF.Appointment" or a longer class
// beginning with "IPF.Note" is not.
BOOL IsMailFolder(const CMapiFolder& folder) {
  CString kind = folder.m_strContainerClass;
  kind.MakeUpper();
  return kind.IsEmpty() || kind == "IPM.NOTE" || kind == "IPF.NOTE";
}

// The return value tells whether the sender is known, *pbSent whether it is the user. Callers must
// check the first, since *pbSent is FALSE in both doubtful and negative cases.
BOOL IsMessageSentByUser(CConfigZB* pConfig, CMapiMessage* pMessage, BOOL* pbSent) {
  *pbSent = FALSE;
  if (pMessage->m_strSenderAddress.IsEmpty()) {
    CDWordArray tags;
    tags.Add(PR_SENDER_NAME);
    tags.Add(PR_SENDER_EMAIL_ADDRESS);
    tags.Add(PR_SENDER_ADDRTYPE);
    tags.Add(PR_SENDER_ENTRYID);
    if (!pMessage->ReadProperties(TRUE, &tags) || pMessage->m_strSenderAddress.IsEmpty()) return FALSE;
  }
  // Asked for every message scanned: compared in place rather than through upper-cased copies.
  const CString& sender = pMessage->m_strSenderAddress;
  const CStringArray& own = pConfig->m_General.EmailAddresses;
  for (INT_PTR i = 0; i < own.GetSize(); ++i) {
    // The length test is cheap and rules out most addresses: one of 17 characters is never
    // compared with one of 20.
    if (own[i].GetLength() == sender.GetLength() && own[i].CompareNoCase(sender) == 0) {
      *pbSent = TRUE;
      break;
    }
  }
  return TRUE;
}

// The list is emptied first, so it stays empty on failure. The map lives only during this call;
// the folder pointers are copied out, in an order that says nothing about parents and children.
BOOL MapFoldersForWork(CKLVProgressDlg* pProgress, CMapiFolderArray& roots, BOOL bWithSubfolders, int nExtraSteps,
                       CPtrArray& folders) {
  CMapStringToPtr map;
  CString error;
  folders.RemoveAll();
  if (!BuildFolderMap(roots, bWithSubfolders, map, error)) {
    ShowToolError(pProgress, error);
    return FALSE;
  }
  // With 12 folders and 2 extra steps the bar runs to 14, so the caller has to make those extra
  // steps itself.
  pProgress->SetRange(int(map.GetCount()) + nExtraSteps, 1);
  POSITION pos = map.GetStartPosition();
  while (pos != NULL) {
    CString key;
    void* pFolder = NULL;
    map.GetNextAssoc(pos, key, pFolder);
    folders.Add(pFolder);
  }
  return TRUE;
}
