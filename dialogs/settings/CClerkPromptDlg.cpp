// The Interactive Clerk's prompt for one message.
#include "dialogs/settings/CClerkPromptDlg.h"

#include "corelib/CMsgStore.h"
#include "dialogs/settings/CFolderBrowseDlg.h"
#include "dialogs/settings/CRuleCreationDlg.h"
#include "dialogs/settings/ClerkRuleSupport.h"
#include "engine/CConfigZB.h"
#include "platform/win/WinSync.h"

namespace {

const int kTemplate = 182;
const int kIntro = 1165;
const int kFrom = 1069;
const int kSentTo = 1070;
const int kSubject = 1071;
const int kBody = 1151;
const int kQuestion = 1166;
const int kIcon = 1206;
const int kHelp = 3;
const int kBrowseTemplate = 135;
const int kStartWithRules = 1;

enum { kChoiceForget = 0, kChoiceCreateRule = 1, kChoiceMoveNow = 2, kChoiceDelete = 3 };
const int kChoiceRadios[] = {1150, 150, 149, 1153};

}  // namespace

CClerkPromptDlg::CClerkPromptDlg()
    : CKLVDialog(kTemplate, NULL),
      m_nChoice(kChoiceCreateRule),
      m_pConfig(NULL),
      m_pMessage(NULL),
      m_pStore(NULL),
      m_hOwner(NULL),
      m_pBodyWnd(NULL),
      m_bSentByMe(FALSE) {}

CClerkPromptDlg::~CClerkPromptDlg() = default;

void CClerkPromptDlg::SetupControls(LPCTSTR pszHelpFile) {
  CMapiMessage& message = *m_pMessage;
  m_strSender = message.m_strSenderName;
  if (!m_bSentByMe) m_strSender += " (" + GetClerkSenderAddress(m_pConfig, message) + ")";
  m_strRecipients.Empty();
  for (INT_PTR i = 0; i < message.m_Recipients.GetSize(); ++i)
    m_strRecipients += (i ? "; " : "") + message.m_Recipients[i].m_strDisplayName;
  m_strSubject = message.m_strSubject;

  BindControl(BIND_STATIC, kFrom, &m_strSender);
  BindControl(BIND_STATIC, kSentTo, &m_strRecipients);
  BindControl(BIND_STATIC, kSubject, &m_strSubject);
  BindControl(BIND_PLACEHOLDER, kBody, NULL);
  for (int nValue = 0; nValue < 4; ++nValue) {
    BindControl(BIND_RADIO, kChoiceRadios[nValue], &m_nChoice);
    SetRadioValue(kChoiceRadios[nValue], nValue);
  }
  BindControl(BIND_BUTTON, kHelp, NULL);
  SetHelpButton(kHelp, CString("ZBHelp\\") + pszHelpFile, this);

  AddAnchor(kIntro, 1, 0, 0, 0);
  AddAnchor(kFrom, 1, 0, 0, 0);
  AddAnchor(kSentTo, 1, 0, 0, 0);
  AddAnchor(kSubject, 1, 0, 0, 0);
  AddAnchor(kBody, 1, 1, 0, 0);
  AddAnchor(kIcon, 0, 0, 0, 1);
  AddAnchor(kQuestion, 1, 0, 0, 1);
  for (int nId : kChoiceRadios) AddAnchor(nId, 1, 0, 0, 1);
  AddAnchor(kHelp, 0, 0, 0, 1);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
}

BOOL CClerkPromptDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  CenterOver(m_hOwner ? CWnd::FromHandle(m_hOwner) : NULL, m_pConfig->m_General.bAlwaysOnTop);
  m_pBodyWnd = GetDlgItem(kBody);
  m_Body.m_pWindow = m_pBodyWnd;
  ShowClerkPreview(m_pBodyWnd, m_pMessage);
  return bResult;
}

BOOL CClerkPromptDlg::OnApply() {
  UpdateBoundData(FALSE);
  switch (m_nChoice) {
    case kChoiceForget:
      return TRUE;
    case kChoiceCreateRule:
      return CreateRuleForMessage(TRUE);
    case kChoiceMoveNow:
      return MoveMessageNow();
    case kChoiceDelete:
      return DeleteMessage();
    default:
      return FALSE;
  }
}

BOOL CClerkPromptDlg::Fail(const CString& text) {
  m_Status.SetText(text);
  m_Status.ShowError();
  return FALSE;
}

BOOL CClerkPromptDlg::OpenParentFolder(CMapiFolder& folder) {
  folder.m_EntryID.Copy(m_pMessage->m_ParentEntryID);
  folder.m_StoreEntryID.Copy(m_pStore->m_StoreEntryID);
  if (m_pStore->OpenFolder(folder)) return TRUE;
  return Fail(m_pStore->GetStatusText());
}

BOOL CClerkPromptDlg::MoveMessageNow() {
  CMapiFolder parent;
  if (!OpenParentFolder(parent)) return FALSE;
  CMapiFolder target;
  CFolderBrowseDlg browse(kBrowseTemplate, this);
  browse.SetupSingleSelect(&m_pConfig->m_Session, &target);
  if (browse.DoModal() != IDOK) return FALSE;
  if (!m_pConfig->OpenFolder(&target, TRUE, 0)) return Fail(m_pConfig->m_Status.GetText());
  if (!parent.MoveMessage(m_pMessage, &target, 0, TRUE, FALSE, FALSE)) return Fail(parent.GetStatusText());
  return TRUE;
}

BOOL CClerkPromptDlg::DeleteMessage() {
  if (!m_pConfig->m_DeletedItemsFolder.IsOpen()) return Fail(kClerkNoDeletedItems);
  CMapiFolder parent;
  if (!OpenParentFolder(parent)) return FALSE;
  if (!parent.MoveMessage(m_pMessage, &m_pConfig->m_DeletedItemsFolder, 0, TRUE, FALSE, FALSE))
    return Fail(parent.GetStatusText());
  return TRUE;
}

BOOL CClerkPromptDlg::CreateRuleForMessage(BOOL bPauseEngine) {
  CConfigZB& config = *m_pConfig;
  if (bPauseEngine && !config.PauseMainLoop()) return FALSE;
  BOOL bCreated = FALSE;
  CKLVRule rule;
  if (PrepareClerkRule(&config, rule, *m_pMessage, m_bSentByMe, TRUE, NULL)) {
    CWnd* pParent = m_hWnd ? static_cast<CWnd*>(this) : NULL;
    CRuleCreationDlg creation(pParent);
    creation.SetupControls(&config, &rule);
    if (creation.DoModal() == IDOK) {
      CKLVRule* added = AppendClerkRule(&config, rule);
      if (added) {
        added->CollectPeopleAddresses(&config.m_Session);
        if (m_hWnd) {
          config.m_Status.SetOwner(this);
        } else {
          config.m_Status.SetOwner(CWnd::FromHandle(m_hOwner));
          config.m_Status.SetCaption("Create Rule");
        }
        config.PromptCreateReverseRule(added);
        ::InterlockedExchange(&config.m_nStartPass, kStartWithRules);
        SaveClerkRule(&config, TRUE, m_hWnd ? static_cast<CWnd*>(this) : CWnd::FromHandle(m_hOwner));
        bCreated = TRUE;
      }
    }
  }
  if (bPauseEngine) config.ContinueMainLoop();
  return bCreated;
}
