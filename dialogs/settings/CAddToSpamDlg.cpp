// The Add to SPAM Rules window.
#include "dialogs/settings/CAddToSpamDlg.h"

#include "corelib/CMsgStore.h"
#include "engine/CConfigZB.h"
#include "engine/CommandMap.h"

namespace {

const int kRejectTemplate = 190;
const int kAcceptTemplate = 242;
const int kSubject = 1071;
const int kSender = 1069;
const int kOpenSpamRules = 1190;
const int kDomain = 1192;
const int kSubDomains = 1193;
const int kSenderChoice = 1194;
const int kWordChoice = 1196;
const int kWord = 1208;
const int kDelete = 1153;
const int kHelp = 1070;

enum { kChoiceSpamRules = 0, kChoiceDomain = 1, kChoiceSubDomains = 2, kChoiceDelete = 3, kChoiceWord = 4,
       kChoiceSender = 5 };

// Second-level labels under which a country's domains are registered, not named.
const char* const kGenericSecondLevels[] = {"co", "com", "org", "net", "ac", "gov", "edu"};

BOOL IsGenericSecondLevel(const CString& label) {
  for (const char* generic : kGenericSecondLevels)
    if (label.CompareNoCase(generic) == 0) return TRUE;
  return FALSE;
}

}  // namespace

CAddToSpamDlg::CAddToSpamDlg(HWND hOwner) : CAddToSpamDlg(hOwner, FALSE) {}

CAddToSpamDlg::CAddToSpamDlg(HWND hOwner, BOOL bAccept)
    : CKLVDialog(bAccept ? kAcceptTemplate : kRejectTemplate, NULL),
      m_pConfig(NULL),
      m_hOwner(hOwner),
      m_nChoice(kChoiceSubDomains),
      m_bAccept(bAccept) {}

CAddToSpamDlg::~CAddToSpamDlg() = default;

CString CAddToSpamDlg::GetSubDomainPattern(const CString& domain) {
  CStringArray labels;
  int nStart = 0;
  for (int i = 0; i <= domain.GetLength(); ++i) {
    if (i == domain.GetLength() || domain[i] == '.') {
      labels.Add(domain.Mid(nStart, i - nStart));
      nStart = i + 1;
    }
  }
  const INT_PTR nLabels = labels.GetSize();
  INT_PTR nKept = nLabels > 2 ? 2 : nLabels;
  if (nLabels > 2 && labels[nLabels - 1].GetLength() == 2 && IsGenericSecondLevel(labels[nLabels - 2])) nKept = 3;
  CString pattern;
  for (INT_PTR i = nLabels - nKept; i < nLabels; ++i) pattern += (pattern.IsEmpty() ? "" : ".") + labels[i];
  return "*." + pattern;
}

BOOL CAddToSpamDlg::LoadSelectedMessage(CommandMap& map) {
  if (!m_pConfig->OpenSelectedMessages(map, m_Folder, m_Messages, FALSE)) {
    m_Status.SetText(m_pConfig->m_Status.GetText());
    return FALSE;
  }
  if (m_Messages.GetSize() != 1) {
    m_Status.SetText(m_bAccept ? "Please select a message you believe to NOT be SPAM before selecting the Zorbel SPAM "
                                 "toolbar button."
                               : "Please select a message you believe to be SPAM before selecting the Zorbel SPAM "
                                 "toolbar button.");
    return FALSE;
  }
  CMapiMessage& message = m_Messages[0];
  m_strSender = message.m_strSenderAddress;
  m_strSubject = message.m_strSubject;
  if (m_strSender.IsEmpty()) {
    m_Status.SetText("The sender of the message you selected is empty.");
    return FALSE;
  }
  const int nAt = m_strSender.Find('@');
  if (nAt < 0) {
    CString text = "The sender of the message you selected has an invalid SMTP e-mail address.";
    if (!m_bAccept)
      text += "\n\nYou can use the SPAM Rules setting 'If no return address is available, consider it to be SPAM.' "
              "to include these types of senders.";
    m_Status.SetText(text);
    return FALSE;
  }
  m_strDomain = m_strSender.Mid(nAt + 1);
  m_strSubDomain = GetSubDomainPattern(m_strDomain);

  BindControl(BIND_STATIC, kSubject, &m_strSubject);
  BindControl(BIND_STATIC, kSender, &m_strSender);
  const struct {
    int nId;
    int nValue;
  } radios[] = {{kOpenSpamRules, kChoiceSpamRules}, {kDomain, kChoiceDomain}, {kSubDomains, kChoiceSubDomains},
                {kSenderChoice, kChoiceSender},     {kWordChoice, kChoiceWord}, {kDelete, kChoiceDelete}};
  for (const auto& radio : radios) {
    if (m_bAccept && radio.nId == kWordChoice) continue;
    BindControl(BIND_RADIO, radio.nId, &m_nChoice);
    SetRadioValue(radio.nId, radio.nValue);
  }
  if (!m_bAccept) BindControl(BIND_TEXT, kWord, &m_strWord, kWordChoice);
  BindControl(BIND_BUTTON, kHelp, NULL);
  SetHelpButton(kHelp, "ZBHelp\\ZB-Addto.htm", this);
  return TRUE;
}

BOOL CAddToSpamDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  CenterOver(m_hOwner ? CWnd::FromHandle(m_hOwner) : NULL, m_pConfig && m_pConfig->m_General.bAlwaysOnTop);
  const CString ending = CString("should ") + (m_bAccept ? "NOT " : "") + "be treated as SPAM.";
  SetDlgItemText(kDomain, "All messages from [" + m_strDomain + "] " + ending);
  SetDlgItemText(kSubDomains, "All messages from [" + m_strSubDomain.Mid(2) + "] and its child domains " + ending);
  SetDlgItemText(kSenderChoice, "All messages from the sender [" + m_strSender + "] " + ending);
  return bResult;
}

BOOL CAddToSpamDlg::Fail(const CString& text) {
  m_Status.SetText(text);
  m_Status.ShowError();
  return FALSE;
}

BOOL CAddToSpamDlg::DeleteMessages() {
  if (m_bAccept) {
    if (m_pConfig->MarkJunkFolderRead() && m_pConfig->EmptyJunkFolder()) return TRUE;
    return Fail(m_pConfig->m_Status.GetText());
  }
  CMsgStore store;
  store.m_StoreEntryID.Copy(m_Folder.m_StoreEntryID);
  if (!m_pConfig->m_Session.OpenStore(&store)) return Fail(m_pConfig->m_Session.GetStatusText());
  CMapiFolder deletedItems;
  if (!store.OpenDeletedItems(deletedItems)) return Fail(store.GetStatusText());
  if (!m_Folder.MoveMessage(&m_Messages[0], &deletedItems, 0, TRUE, FALSE, FALSE)) return Fail(m_Folder.GetStatusText());
  return TRUE;
}

BOOL CAddToSpamDlg::OnApply() {
  UpdateBoundData(FALSE);
  BOOL bAdded = TRUE;
  switch (m_nChoice) {
    case kChoiceSpamRules:
      return TRUE;
    case kChoiceDelete:
      return DeleteMessages();
    case kChoiceDomain:
    case kChoiceSubDomains: {
      const CString entry = "@" + (m_nChoice == kChoiceDomain ? m_strDomain : m_strSubDomain);
      bAdded = m_bAccept ? m_pConfig->AddAcceptDomain(entry) : m_pConfig->AddRejectDomain(entry);
      break;
    }
    case kChoiceSender:
      bAdded = m_bAccept ? m_pConfig->AddAcceptSender(m_strSender) : m_pConfig->AddRejectSender(m_strSender);
      break;
    case kChoiceWord:
      if (m_strWord.IsEmpty()) return Fail("You must enter a word for your new SPAM Reject Content.");
      m_pConfig->m_Spam.RejectContent.Add(m_strWord);
      break;
    default:
      return FALSE;
  }
  // The user declined to take the entry out of the opposite list: the window stays open.
  if (!bAdded) return FALSE;
  if (!m_pConfig->WriteAll()) return Fail(m_pConfig->m_Status.GetText());
  if (!m_bAccept) return TRUE;
  // Accepted mail goes back where it belongs; a failed move does not undo the saved entry.
  if (!m_Folder.MoveMessage(&m_Messages[0], &m_pConfig->m_InboxFolder, 0, TRUE, FALSE, FALSE)) {
    m_Status.SetText(m_Folder.GetStatusText());
    m_Status.ShowWarning(FALSE);
  }
  return TRUE;
}
