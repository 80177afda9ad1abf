// The Mail Organizer: the search, the matching and the moves.
#include "dialogs/tools/CMailOrganizerDlg.h"

#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"

namespace {
// Moves the messages that match an address or a text from the chosen folders to one destination
// folder. OnApply checks the choices and runs the progress window, whose callback finds the dialog
// through s_pCurrent and calls SearchFolders. SearchFolder visits the messages of one folder,
// Matches decides, and MatchAndMove moves the hits and counts them in m_nMoved, which OnApply
// reports. m_pConfig must be set before a browse button is used.
const int kTemplate = 162;
const int kByAddress = 1111;
const int kByWords = 1112;
const int kWords = 1113;
const int kAddress = 1114;
const int kSourcesEdit = 1115;
const int kSourcesBrowse = 1116;
const int kDestinationEdit = 1117;
const int kDestinationBrowse = 1118;
const int kAnimation = 165;
const char kCaption[] = "Mail Organizer";
}  // namespace

CMailOrganizerDlg* CMailOrganizerDlg::s_pCurrent = NULL;

CMailOrganizerDlg::CMailOrganizerDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent),
      m_pConfig(NULL),
      m_nMode(0),
      m_bSentTo(0),
      m_bReceivedFrom(0),
      m_bInSubject(0),
      m_bInBody(0),
      m_bIncludeSubfolders(0),
      m_nMoved(0) {
  s_pCurrent = this;
}

CMailOrganizerDlg::~CMailOrganizerDlg() {
  // Leaves s_pCurrent alone if a newer dialog has taken it over.
  if (s_pCurrent == this) s_pCurrent = NULL;
}

void CMailOrganizerDlg::SetupControls() {
  BindControl(BIND_RADIO, kByAddress, &m_nMode);
  BindControl(BIND_TEXT, kAddress, &m_strAddress, kByAddress);
  BindControl(BIND_CHECK, 1039, &m_bSentTo, kByAddress);
  BindControl(BIND_CHECK, 1108, &m_bReceivedFrom, kByAddress);
  BindControl(BIND_RADIO, kByWords, &m_nMode);
  // Both radio buttons share m_nMode: 0 is the address search, and 1, the value given here to the
  // second button, is the word search.
  SetRadioValue(kByWords, 1);
  BindControl(BIND_TEXT, kWords, &m_strWords, kByWords);
  BindControl(BIND_CHECK, 1106, &m_bInSubject, kByWords);
  BindControl(BIND_CHECK, 1110, &m_bInBody, kByWords);
  BindControl(BIND_BUTTON, kSourcesBrowse, NULL);
  BindControl(BIND_CHECK, 1103, &m_bIncludeSubfolders);
  BindControl(BIND_BUTTON, kDestinationBrowse, NULL);
}

void CMailOrganizerDlg::OnButton(int nId) {
  if (nId == kSourcesBrowse)
    SetDlgItemText(kSourcesEdit, BrowseMailFolders(this, &m_pConfig->m_Session, m_Folders));
  else if (nId == kDestinationBrowse)
    SetDlgItemText(kDestinationEdit, BrowseMailFolder(this, &m_pConfig->m_Session, m_Destination, FALSE));
}

BOOL CMailOrganizerDlg::OnApply() {
  UpdateData(TRUE);
  UpdateBoundData(FALSE);
  // The first check that fails decides the message. The checks on address and words also look at
  // m_nMode, so an empty field in the half not chosen does not block the run.
  const char* pszProblem = NULL;
  if (m_Destination.m_EntryID.IsEmpty())
    pszProblem = "You must select a folder where you would like to have the messages moved to.";
  else if (m_Folders.GetSize() == 0)
    pszProblem = "You must select folder(s) you would like to have the messages moved out of.";
  else if (m_nMode == 0 && !m_bSentTo && !m_bReceivedFrom)
    pszProblem = "You must select sent, received or both.";
  else if (m_nMode == 0 && m_strAddress.IsEmpty())
    pszProblem = "You must enter an address or partial address that you want to search for.";
  else if (m_nMode == 1 && !m_bInSubject && !m_bInBody)
    pszProblem = "You must select subject, body or both.";
  else if (m_nMode == 1 && m_strWords.IsEmpty())
    pszProblem = "You must enter words that you want to search for.";
  if (pszProblem) {
    ShowToolError(this, pszProblem);
    return FALSE;
  }
  // Reset for each run, so that a second run in the same window does not add to the first.
  m_nMoved = 0;
  BOOL bDone = RunToolProgress(this, TOOL_PROGRESS_TWO_BARS, kCaption, kAnimation, OrganizerProgressCallback);
  CString text;
  text.Format("Mail Organizer complete.\n\nTotal number of message found and moved: %d", m_nMoved);
  ShowToolInfo(this, text);
  return bDone;
}

int OrganizerProgressCallback(CKLVProgressDlg* pProgress) {
  if (!ProgressWindowUp(pProgress) || !CMailOrganizerDlg::s_pCurrent) return FALSE;
  return CMailOrganizerDlg::s_pCurrent->SearchFolders(pProgress);
}

BOOL CMailOrganizerDlg::SearchFolders(CKLVProgressDlg* pProgress) {
  CPtrArray folders;
  if (!MapFoldersForWork(pProgress, m_Folders, m_bIncludeSubfolders, 0, folders)) return FALSE;
  // A folder that returns FALSE ends the search; messages moved up to then stay in the
  // destination.
  for (INT_PTR i = 0; i < folders.GetSize(); ++i)
    if (!SearchFolder(static_cast<CMapiFolder*>(folders[i]), pProgress)) return FALSE;
  return TRUE;
}

BOOL CMailOrganizerDlg::SearchFolder(CMapiFolder* pFolder, CKLVProgressDlg* pProgress) {
  pProgress->SetText("Total Progress...");
  pProgress->SetSecondaryText("Searching '" + pFolder->m_strName + "'...");
  auto visit = [&](CMapiMessage* pMessage) -> BOOL {
    // A message that cannot be opened is passed over without a step, and TRUE lets the search go
    // on.
    if (!pFolder->OpenMessage(pMessage)) return TRUE;
    MatchAndMove(pFolder, pMessage, pProgress);
    return pProgress->StepSecondary(1) != 0;
  };
  if (!VisitFolderMessages(*pFolder, pProgress, TOOL_SECOND_BAR, NULL, visit)) return FALSE;
  // Messages passed over took no step, so the bar may still be short of its end here.
  pProgress->FillSecondary();
  return pProgress->Step(1) != 0;
}

BOOL CMailOrganizerDlg::Matches(CMapiMessage* pMessage) {
  if (m_nMode == 1) {
    // The words are looked for as one piece, ignoring case: "red car" is found in "Bright Red
    // Cars" but not in "car, red".
    CString search = m_strWords;
    search.MakeUpper();
    CString subject = pMessage->m_strSubject;
    subject.MakeUpper();
    if (m_bInSubject && subject.Find(search) >= 0) return TRUE;
    CString body;
    // The body is read only if the subject has not already settled the match.
    if (m_bInBody && pMessage->ReadBody(body)) {
      body.MakeUpper();
      return body.Find(search) >= 0;
    }
    return FALSE;
  }
  CString search = m_strAddress;
  search.MakeUpper();
  // With both boxes ticked one hit is enough, and a matching sender returns before the recipients
  // are read.
  if (m_bReceivedFrom) {
    CDWordArray tags;
    tags.Add(PR_SENDER_EMAIL_ADDRESS);
    // A sender that cannot be read fails only this test; the recipients are still looked at.
    if (pMessage->ReadProperties(TRUE, &tags)) {
      CString sender = pMessage->m_strSenderAddress;
      sender.MakeUpper();
      if (!sender.IsEmpty() && sender.Find(search) >= 0) return TRUE;
    }
  }
  if (m_bSentTo && pMessage->ReadRecipients(NULL)) {
    for (INT_PTR i = 0; i < pMessage->m_Recipients.GetSize(); ++i) {
      CString address = pMessage->m_Recipients[i].m_strEmailAddress;
      address.MakeUpper();
      // Part of an address is enough, and the first matching recipient settles it.
      if (address.Find(search) >= 0) return TRUE;
    }
  }
  return FALSE;
}

BOOL CMailOrganizerDlg::MatchAndMove(CMapiFolder* pFolder, CMapiMessage* pMessage, CKLVProgressDlg*) {
  BOOL bMatch = Matches(pMessage);
  // The match is decided before the release, because Matches reads the body, sender and recipients
  // from the open message. The result is kept in bMatch for the move, which comes after the
  // release.
  pFolder->ReleaseMessage(pMessage);
  // A message counts only if its move succeeds. SearchFolder ignores the result of this method, so
  // a failed move does not stop the search.
  if (bMatch && pFolder->MoveMessage(pMessage, &m_Destination, 0, TRUE, FALSE, FALSE)) ++m_nMoved;
  return TRUE;
}
