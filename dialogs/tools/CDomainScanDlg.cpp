// The domain and sender scan: folder choice and the scan of the chosen folders.
#include "dialogs/tools/CDomainScanDlg.h"

#include "dialogs/tools/CDomainScanResultsDlg.h"
#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"

namespace {
// Collects the unique addresses and domains found in the chosen folders and hands them to a
// results window. OnApply creates that window before the scan, because RecordAddress writes
// straight into its maps, and shows it after the scan has succeeded. The progress window's
// callback reaches the dialog through s_pCurrent and goes through the folders, then their
// messages. Received mail contributes its sender, sent mail its recipients.
const int kTemplate = 245;
const int kFoldersEdit = 1007;
const int kBrowse = 5;
const int kAnimation = 184;
const char kCaption[] = "Domain/Sender Scan";
}  // namespace

CDomainScanDlg* CDomainScanDlg::s_pCurrent = NULL;

CDomainScanDlg::CDomainScanDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent), m_pConfig(NULL), m_bIncludeSubfolders(1), m_pResults(NULL) {
  s_pCurrent = this;
}

CDomainScanDlg::~CDomainScanDlg() {
  // A newer dialog may have taken the pointer over; it must then be left alone.
  if (s_pCurrent == this) s_pCurrent = NULL;
}

void CDomainScanDlg::OnButton(int nId) {
  if (nId == kBrowse) SetDlgItemText(kFoldersEdit, BrowseMailFolders(this, &m_pConfig->m_Session, m_Folders));
}

BOOL CDomainScanDlg::OnApply() {
  UpdateData(TRUE);
  UpdateBoundData(FALSE);
  if (m_Folders.GetSize() == 0) {
    ShowToolError(this, "You must select at least one mail folder.");
    return FALSE;
  }
  CDomainScanResultsDlg results(this);
  results.m_pConfig = m_pConfig;
  // Valid only while the progress window runs. It points to a local object, so it is cleared right
  // after the run, and RecordAddress ignores addresses while it is NULL.
  m_pResults = &results;
  BOOL bDone = RunToolProgress(this, TOOL_PROGRESS_TWO_BARS, kCaption, kAnimation, ScanWorker);
  m_pResults = NULL;
  // A scan that did not finish drops what it had collected; the results window is never shown with
  // part of it.
  if (!bDone) return FALSE;
  ShowWindow(SW_HIDE);
  results.SetupControls();
  results.DoModal();
  return TRUE;
}

// Static, to fit the plain function pointer the progress window calls; the dialog comes from
// s_pCurrent instead.
int CDomainScanDlg::ScanWorker(CKLVProgressDlg* pProgress) {
  CDomainScanDlg* pDialog = s_pCurrent;
  if (!ProgressWindowUp(pProgress) || !pDialog) return FALSE;
  CPtrArray folders;
  if (!MapFoldersForWork(pProgress, pDialog->m_Folders, pDialog->m_bIncludeSubfolders, 0, folders)) return FALSE;
  for (INT_PTR i = 0; i < folders.GetSize(); ++i) {
    if (pProgress->IsCancelled()) return FALSE;
    if (!pDialog->ScanFolder(static_cast<CMapiFolder*>(folders[i]), pProgress)) return FALSE;
  }
  // A cancel during the last folder must also count as unfinished.
  return !pProgress->IsCancelled();
}

BOOL CDomainScanDlg::ScanFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress) {
  pProgress->SetSecondaryPos(0);
  pProgress->SetText("Scanning messages in '" + pFolder->m_strName + "'...");
  auto visit = [&](CMapiMessage* pMessage) {
    ScanMessage(pFolder, pMessage);
    // The result of ScanMessage is not used: a message that cannot be read does not stop the scan,
    // a zero from the progress step does.
    return pProgress->StepSecondary(1) != 0;
  };
  // The sender comes with the row, so that only mail the user sent is opened (for its
  // recipients); the row holds nothing else.
  CDWordArray extra;
  extra.Add(PR_SENDER_EMAIL_ADDRESS);
  if (!VisitFolderMessages(*pFolder, pProgress, TOOL_SECOND_BAR, &extra, visit, CString(), TRUE)) return FALSE;
  if (!pProgress->Step(1)) return FALSE;
  pProgress->SetSecondaryText("Working...");
  return TRUE;
}

BOOL CDomainScanDlg::ScanMessage(CMapiFolder* pFolder, CMapiMessage* pMessage) {
  BOOL bSent = FALSE;
  // The quick path, without opening the message: it needs a sender address in the row and a
  // definite answer that the user did not send it. Otherwise the message is opened below and the
  // question asked again with more of it at hand.
  if (!pMessage->m_strSenderAddress.IsEmpty() && IsMessageSentByUser(m_pConfig, pMessage, &bSent) && !bSent) {
    RecordAddress(pMessage->m_strSenderAddress);
    return TRUE;
  }
  if (!pFolder->OpenMessage(pMessage)) return TRUE;
  if (IsMessageSentByUser(m_pConfig, pMessage, &bSent)) {
    if (!bSent) {
      RecordAddress(pMessage->m_strSenderAddress);
    } else if (pMessage->ReadRecipients(NULL)) {
      for (INT_PTR i = 0; i < pMessage->m_Recipients.GetSize(); ++i)
        RecordAddress(pMessage->m_Recipients[i].m_strEmailAddress);
    }
  }
  // Reached on each path after a successful open, including when the sender stays unknown or the
  // recipients cannot be read.
  pFolder->ReleaseMessage(pMessage);
  return TRUE;
}

void CDomainScanDlg::RecordAddress(const CString& address) {
  int at = address.Find('@');
  if (at < 0 || !m_pResults) return;
  CString lower = address;
  lower.MakeLower();
  // A sender met before has its domain as its value (never empty: it holds the "@") and its
  // domain in the domains map already; writing them again would change nothing.
  CString& senderDomain = m_pResults->m_Senders[lower];
  if (!senderDomain.IsEmpty()) return;
  // The domain keeps its "@", the form that the results window compares and adds to the accept
  // list.
  senderDomain = lower.Mid(at);
  m_pResults->m_Domains[senderDomain] = senderDomain;
}
