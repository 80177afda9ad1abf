// The consolidation of e-mail: the choice, the question and the moves back.
#include "dialogs/tools/CConsolidateDlg.h"

#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"

namespace {
// Moves the messages of chosen folders to the Inbox or to Sent Items, depending on whether the
// user sent them. OnApply checks the choice, asks for confirmation and starts a progress window,
// whose callback finds the dialog again through s_pCurrent. From there the work goes down from the
// folder list to one folder and then to one message. FALSE on that path stops the whole run, while
// a message that is passed over gives TRUE.
const int kTemplate = 158;
const int kFoldersEdit = 1007;
const int kBrowse = 5;
const int kAnimation = 165;
const char kCaption[] = "Consolidate E-mail";
}  // namespace

// The callback receives just the progress window, so this pointer leads it to the dialog. One
// dialog at a time can be served: the newest.
CConsolidateDlg* CConsolidateDlg::s_pCurrent = NULL;

CConsolidateDlg::CConsolidateDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent), m_pConfig(NULL), m_bIncludeSubfolders(0), m_nMovedToInbox(0), m_nMovedToSentItems(0) {
  s_pCurrent = this;
}

CConsolidateDlg::~CConsolidateDlg() {
  // Cleared only by the dialog it points to, so that destroying an older one does not cut off a
  // newer one.
  if (s_pCurrent == this) s_pCurrent = NULL;
}

void CConsolidateDlg::OnButton(int nId) {
  // The browse call works on m_Folders, which OnApply checks; the edit box merely shows the
  // returned text.
  if (nId == kBrowse) SetDlgItemText(kFoldersEdit, BrowseMailFolders(this, &m_pConfig->m_Session, m_Folders));
}

BOOL CConsolidateDlg::OnApply() {
  UpdateData(TRUE);
  UpdateBoundData(FALSE);
  if (m_Folders.GetSize() == 0) {
    ShowToolError(this, "You must select at least one mail folder.");
    return FALSE;
  }
  CStatusMessage question;
  question.SetText("This operation can not be undone.\nAre you sure you would like to continue?");
  question.SetOwner(this);
  if (question.AskYesNo() != IDYES) return FALSE;
  // Reset for each run, since the dialog can be applied again after a run that was stopped.
  m_nMovedToInbox = m_nMovedToSentItems = 0;
  BOOL bDone = RunToolProgress(this, TOOL_PROGRESS_TWO_BARS, kCaption, kAnimation, ConsolidateProgressCallback);
  CString text;
  text.Format(
      "Consolidation complete.\n\nNumber of messages moved to your Inbox folder: %d\nNumber of messages moved to your "
      "Sent Items folder: %d\n",
      m_nMovedToInbox, m_nMovedToSentItems);
  ShowToolInfo(this, text);
  return bDone;
}

int ConsolidateProgressCallback(CKLVProgressDlg* pProgress) {
  if (!ProgressWindowUp(pProgress) || !CConsolidateDlg::s_pCurrent) return FALSE;
  return CConsolidateDlg::s_pCurrent->ConsolidateFolders(pProgress);
}

BOOL CConsolidateDlg::ConsolidateFolders(CKLVProgressDlg* pProgress) {
  CPtrArray folders;
  if (!MapFoldersForWork(pProgress, m_Folders, m_bIncludeSubfolders, 0, folders)) return FALSE;
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    if (pProgress->IsCancelled()) return FALSE;
    if (!ConsolidateFolder(static_cast<CMapiFolder*>(folders[i]), pProgress)) return FALSE;
  }
  // Catches a cancel that came during the last folder, which the test at the top of the loop no
  // longer sees.
  return !pProgress->IsCancelled();
}

BOOL CConsolidateDlg::ConsolidateFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress) {
  pProgress->SetSecondaryPos(0);
  pProgress->SetText("Processing messages in '" + pFolder->m_strName + "'...");
  auto visit = [&](CMapiMessage* pMessage) {
    // Either a failed move or a zero from the progress step ends the visit, and the step is not
    // taken after a failed move.
    return MoveBack(pFolder, pMessage, pProgress) && pProgress->StepSecondary(1) != 0;
  };
  if (!VisitFolderMessages(*pFolder, pProgress, TOOL_SECOND_BAR, NULL, visit)) return FALSE;
  if (!pProgress->Step(1)) return FALSE;
  pProgress->SetSecondaryText("Working...");
  return TRUE;
}

// TRUE means carry on, not that the message was moved. A message that cannot be opened, or for
// which it is not known who sent it, stays where it is and is not counted.
BOOL CConsolidateDlg::MoveBack(CMapiFolder* pFolder, CMapiMessage* pMessage, CKLVProgressDlg* pProgress) {
  if (!pFolder->OpenMessage(pMessage)) return TRUE;
  BOOL bSent = FALSE;
  BOOL bKnown = IsMessageSentByUser(m_pConfig, pMessage, &bSent);
  // Released before the result is looked at, so each path after a successful open gives the
  // message back, and the move works on a released message.
  pFolder->ReleaseMessage(pMessage);
  if (!bKnown) return TRUE;
  CMapiFolder* pTarget = bSent ? &m_pConfig->m_SentItemsFolder : &m_pConfig->m_InboxFolder;
  if (!pFolder->MoveMessage(pMessage, pTarget, 0, TRUE, FALSE, FALSE)) {
    ShowToolError(pProgress, pFolder->GetStatusText());
    return FALSE;
  }
  // Counted after the move succeeded, so the totals shown at the end leave out the message that
  // failed.
  ++(bSent ? m_nMovedToSentItems : m_nMovedToInbox);
  return TRUE;
}
