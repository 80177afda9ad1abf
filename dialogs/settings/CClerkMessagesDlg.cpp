// The Interactive Clerk's messages window.
#include "dialogs/settings/CClerkMessagesDlg.h"

#include "corelib/CMapiMessagePtrArray.h"
#include "dialogs/settings/CFolderBrowseDlg.h"
#include "dialogs/settings/CRuleCreationDlg.h"
#include "dialogs/settings/ClerkRuleSupport.h"
#include "engine/CConfigZB.h"

namespace {

const int kTemplate = 183;
const int kList = 1126;
const int kBodyLabel = 1165;
const int kBody = 1151;
const int kQuestion = 1166;
const int kHelp = 1070;
const int kBrowseTemplate = 135;

enum { kChoiceForget = 0, kChoiceCreateRule = 1, kChoiceMove = 2, kChoiceDelete = 3 };
const int kChoiceRadios[] = {1150, 150, 149, 1153};
enum { kReverseAsk = 1, kReverseAdd = 2 };

}  // namespace

CClerkMessagesDlg::CClerkMessagesDlg()
    : CKLVDialog(kTemplate, NULL),
      m_nChoice(kChoiceCreateRule),
      m_pConfig(NULL),
      m_pMessages(NULL),
      m_pFolder(NULL),
      m_pBodyWnd(NULL),
      m_bSentByMe(FALSE),
      m_bFilling(FALSE),
      m_bCreated(FALSE),
      m_hOwner(NULL) {}

CClerkMessagesDlg::~CClerkMessagesDlg() = default;

void CClerkMessagesDlg::SetupControls() {
  BindControl(BIND_LISTVIEW, kList, NULL);
  BindControl(BIND_PLACEHOLDER, kBody, NULL);
  for (int nValue = 0; nValue < 4; ++nValue) {
    BindControl(BIND_RADIO, kChoiceRadios[nValue], &m_nChoice);
    SetRadioValue(kChoiceRadios[nValue], nValue);
  }
  BindControl(BIND_BUTTON, kHelp, NULL);
  SetHelpButton(kHelp, "ZBHelp\\ZB-IC.htm", this);

  AddAnchor(kList, 1, 1, 0, 0);
  AddAnchor(kBodyLabel, 0, 0, 0, 1);
  AddAnchor(kBody, 1, 0, 0, 1);
  AddAnchor(kQuestion, 0, 0, 0, 1);
  for (int nId : kChoiceRadios) AddAnchor(nId, 0, 0, 0, 1);
  AddAnchor(kHelp, 0, 0, 0, 1);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
}

BOOL CClerkMessagesDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  CenterOver(NULL, m_pConfig->m_General.bAlwaysOnTop);
  m_pBodyWnd = GetDlgItem(kBody);
  m_Body.m_pWindow = m_pBodyWnd;
  if (m_pBodyWnd) m_pBodyWnd->SendMessage(EM_SETREADONLY, TRUE, 0);
  OnListItemChanged(kList, &m_List, NULL);
  return bResult;
}

void CClerkMessagesDlg::OnFillListCtrl(int nListId, CKLVListCtrl* pList) {
  if (nListId != kList || !m_pMessages) return;
  m_bFilling = TRUE;
  m_List.Bind(pList->GetListCtrl());
  RECT client = {};
  m_List.GetListCtrl()->GetClientRect(&client);
  const int nHalf = (client.right - client.left) / 2;
  CListColumnSet columns;
  columns.SetSize(2);
  columns.SetColumn(0, LIST_TEXT, m_bSentByMe ? "To" : "From", nHalf);
  columns.SetColumn(1, LIST_TEXT, "Subject", nHalf);
  m_List.SetColumns(columns, FALSE);
  m_List.SetCheckBoxes(FALSE);
  m_strAddress.Empty();
  for (INT_PTR i = 0; i < m_pMessages->GetSize(); ++i) {
    CMapiMessage* pMessage = (*m_pMessages)[i];
    CString name = pMessage->m_strSenderName;
    if (m_bSentByMe) name = pMessage->m_Recipients.GetSize() ? pMessage->m_Recipients[0].m_strDisplayName : CString();
    if (i == 0) {
      if (!m_bSentByMe) {
        m_strAddress = GetClerkSenderAddress(m_pConfig, *pMessage);
      } else if (pMessage->m_Recipients.GetSize()) {
        CMailUser& recipient = pMessage->m_Recipients[0];
        m_strAddress = recipient.GetInternetAddress(&m_pConfig->m_Session);
        if (m_strAddress.IsEmpty()) m_strAddress = recipient.m_strEmailAddress;
      }
    }
    CListRow row(2);
    row.SetCellText(0, name + " (" + m_strAddress + ")");
    row.SetCellText(1, pMessage->m_strSubject);
    m_List.AddRow(-1, row, pMessage, 0, FALSE);
  }
  m_List.SelectFirst();
  m_bFilling = FALSE;
}

void CClerkMessagesDlg::OnListItemChanged(int nListId, CKLVListCtrl*, void*) {
  if (nListId != kList || m_bFilling || !m_pBodyWnd) return;
  m_Body.Clear();
  CMapiMessage* pMessage = static_cast<CMapiMessage*>(m_List.GetFirstSelectedData());
  BOOL bOpened = pMessage && m_pFolder && m_pFolder->OpenMessage(pMessage);
  ShowClerkPreview(m_pBodyWnd, bOpened ? pMessage : NULL);
  if (bOpened) pMessage->Close();
}

BOOL CClerkMessagesDlg::OnApply() {
  UpdateBoundData(FALSE);
  if (m_nChoice == kChoiceForget) return TRUE;
  // The engine's worker waits in this window as parked: what the choice does with the
  // configuration comes after any command or window that uses it meanwhile.
  if (!m_pConfig->HoldMainLoop()) return FALSE;
  BOOL bDone = FALSE;
  switch (m_nChoice) {
    case kChoiceCreateRule:
      bDone = CreateRuleForMessages(TRUE, NULL, 0);
      break;
    case kChoiceMove:
      bDone = MoveMessages();
      break;
    case kChoiceDelete:
      bDone = DeleteMessages();
      break;
    default:
      break;
  }
  m_pConfig->ReleaseMainLoop();
  return bDone;
}

BOOL CClerkMessagesDlg::Fail(const CString& text) {
  m_Status.SetText(text);
  m_Status.ShowError();
  return FALSE;
}

BOOL CClerkMessagesDlg::MoveAllInto(CMapiFolder& target) {
  for (INT_PTR i = m_pMessages->GetSize() - 1; i >= 0; --i) {
    CMapiMessage* pMessage = (*m_pMessages)[i];
    if (!m_pFolder->MoveMessage(pMessage, &target, 0, TRUE, FALSE, FALSE)) return Fail(m_pFolder->GetStatusText());
    m_List.DeleteItemByData(pMessage);
    m_pMessages->RemoveAt(i);
  }
  return TRUE;
}

BOOL CClerkMessagesDlg::MoveMessages() {
  CMapiFolder target;
  CFolderBrowseDlg browse(kBrowseTemplate, this);
  browse.SetupSingleSelect(&m_pConfig->m_Session, &target);
  if (browse.DoModal() != IDOK) return FALSE;
  if (!m_pConfig->OpenFolder(&target, TRUE, 0)) return Fail(m_pConfig->m_Status.GetText());
  return MoveAllInto(target);
}

BOOL CClerkMessagesDlg::DeleteMessages() {
  if (!m_pConfig->m_DeletedItemsFolder.IsOpen()) return Fail(kClerkNoDeletedItems);
  return MoveAllInto(m_pConfig->m_DeletedItemsFolder);
}

BOOL CClerkMessagesDlg::CreateRuleForMessages(BOOL bShow, CMapiFolder* pDestination, int nReverseType) {
  if (!m_pMessages || m_pMessages->GetSize() == 0) return FALSE;
  CConfigZB& config = *m_pConfig;
  CKLVRule rule;
  if (!PrepareClerkRule(&config, rule, *(*m_pMessages)[0], m_bSentByMe, FALSE, pDestination)) return FALSE;
  if (bShow) {
    CRuleCreationDlg creation(m_hWnd ? static_cast<CWnd*>(this) : NULL);
    creation.SetupControls(&config, &rule);
    if (creation.DoModal() != IDOK) return FALSE;
  }
  CKLVRule* added = AppendClerkRule(&config, rule);
  if (!added) return FALSE;
  m_bCreated = TRUE;
  if (bShow) {
    config.m_Status.SetOwner(this);
    config.PromptCreateReverseRule(added);
  } else if (nReverseType == kReverseAsk) {
    config.m_Status.SetCaption("Kelvanta Zorbel");
    config.PromptCreateReverseRule(added);
  } else if (nReverseType == kReverseAdd) {
    config.AddReverseRule(added);
  }
  SaveClerkRule(&config, bShow, m_hWnd ? static_cast<CWnd*>(this) : NULL);
  return TRUE;
}
