// The folder examination: the choice, the counting pass and the summary.
#include "dialogs/tools/CExamineDlg.h"

#include "corelib/CMapiAttachment.h"
#include "dialogs/tools/CFolderSummaryDlg.h"
#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"

namespace {
// Counts the messages and attachments of a chosen folder, and of the folders below it if asked,
// and hands the counts to a summary window. OnApply owns the summary as a local and lends it to
// the run through m_pSummary; the progress callback finds the dialog through s_pCurrent and starts
// CollectStatistics. CountFolder then adds one record per folder and points m_pStats at it, and
// CountMessage adds to that record. m_pConfig must be set before the browse button is used.
const int kTemplate = 161;
const int kFolderEdit = 1125;
const int kBrowse = 5;
const int kAnimation = 184;
}  // namespace

CExamineDlg* CExamineDlg::s_pCurrent = NULL;

CExamineDlg::CExamineDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent), m_pConfig(NULL), m_bIncludeSubfolders(1), m_pSummary(NULL), m_pStats(NULL) {
  s_pCurrent = this;
}

CExamineDlg::~CExamineDlg() {
  // A later dialog may have taken over s_pCurrent, so it is cleared only while it still points
  // here.
  if (s_pCurrent == this) s_pCurrent = NULL;
}

void CExamineDlg::OnButton(int nId) {
  if (nId == kBrowse) SetDlgItemText(kFolderEdit, BrowseMailFolder(this, &m_pConfig->m_Session, m_Folder, TRUE));
}

BOOL CExamineDlg::OnApply() {
  CFolderSummaryDlg summary(this);
  UpdateData(TRUE);
  UpdateBoundData(FALSE);
  summary.m_strFolderName = m_Folder.m_strName;
  summary.m_pConfig = m_pConfig;
  m_pSummary = &summary;
  CString caption;
  GetWindowText(caption);
  BOOL bDone = RunToolProgress(this, m_bIncludeSubfolders ? TOOL_PROGRESS_TWO_BARS : TOOL_PROGRESS_ONE_BAR, caption,
                               kAnimation, ExamineProgressCallback);
  // Both pointers lead into the local summary, so they are cleared before it goes out of scope,
  // after a failed run too.
  m_pSummary = NULL;
  m_pStats = NULL;
  if (!bDone) return FALSE;
  ShowWindow(SW_HIDE);
  summary.SetupControls();
  summary.DoModal();
  return TRUE;
}

int ExamineProgressCallback(CKLVProgressDlg* pProgress) {
  if (!ProgressWindowUp(pProgress) || !CExamineDlg::s_pCurrent) return FALSE;
  return CExamineDlg::s_pCurrent->CollectStatistics(pProgress);
}

BOOL CExamineDlg::CollectStatistics(CKLVProgressDlg* pProgress) {
  pProgress->SetText("Please wait while Zorbel examines your folder(s).");
  if (m_bIncludeSubfolders) {
    if (!m_Folder.LoadFolders(FALSE, TRUE)) {
      ShowToolError(pProgress, m_Folder.GetStatusText());
      return FALSE;
    }
    // One step per subfolder plus one for the chosen folder itself: 4 subfolders give a range of
    // 5.
    pProgress->SetRange(m_Folder.GetTotalSubfolderCount() + 1, 1);
  }
  return CountFolder(&m_Folder, pProgress);
}

BOOL CExamineDlg::CountFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress) {
  CFolderStats& stats = m_pSummary->m_Stats[m_pSummary->m_Stats.Add(CFolderStats())];
  stats.m_EntryID.Copy(pFolder->m_EntryID);
  stats.m_strName = pFolder->m_strName;
  stats.m_strPath = pFolder == &m_Folder ? pFolder->m_strName : m_Folder.GetRelativePath(pFolder);
  m_pStats = &stats;
  const int nBar = m_bIncludeSubfolders ? TOOL_SECOND_BAR : TOOL_MAIN_BAR;
  pProgress->SetSecondaryText("Examining Folder: " + pFolder->m_strName);
  pProgress->SetBarPos(nBar, 0);
  CDWordArray extra;
  extra.Add(PR_HASATTACH);
  extra.Add(PR_MESSAGE_SIZE);
  auto visit = [&](CMapiMessage* pMessage) { return CountMessage(pFolder, pMessage, pProgress); };
  // The folder's own messages come before the recursion, because the nested call points m_pStats
  // at the subfolder's record.
  if (!VisitFolderMessages(*pFolder, pProgress, nBar, &extra, visit, CString(), TRUE)) return FALSE;
  if (!m_bIncludeSubfolders) return TRUE;
  if (!pProgress->Step(1)) return FALSE;
  for (int i = 0; i < pFolder->GetSubfolderCount(); ++i)
    if (!CountFolder(pFolder->GetSubfolder(i), pProgress)) return FALSE;
  return TRUE;
}

BOOL CExamineDlg::CountMessage(CMapiFolder* pFolder, CMapiMessage* pMessage, CKLVProgressDlg* pProgress) {
  if (!pProgress->StepBar(m_bIncludeSubfolders ? TOOL_SECOND_BAR : TOOL_MAIN_BAR, 1)) return FALSE;
  CFolderStats& stats = *m_pStats;
  ++stats.m_nMessages;
  // m_bHasAttachment is tested first, so messages without attachments are not opened. One that
  // cannot be opened still counts as a message and with its size.
  if (pMessage->m_bHasAttachment && pFolder->OpenMessage(pMessage) && pMessage->EnumAttachments(FALSE)) {
    stats.m_nAttachments += pMessage->GetAttachmentCount();
    for (int i = 0; i < pMessage->GetAttachmentCount(); ++i) {
      const LONG nSize = pMessage->GetAttachment(i)->m_nSize;
      // Zero and negative sizes are left out, since -1 turned into a ULONGLONG would add
      // 18446744073709551615.
      if (nSize > 0) stats.m_nAttachmentSize += ULONGLONG(nSize);
    }
  }
  pFolder->ReleaseMessage(pMessage);
  if (pMessage->m_nSize > 0) stats.m_nSize += ULONGLONG(pMessage->m_nSize);
  return TRUE;
}
