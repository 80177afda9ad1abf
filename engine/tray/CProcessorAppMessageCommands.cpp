// The commands on the message the user selected in Outlook: Add to SPAM Rules, Create
// Management Rule, Accelerate Rule and Move to Default. Each opens the selection through the
// configuration object, decides by the message's folder, sender and the rules, and shows its
// failures in an error box of Outlook's window captioned with the command's name.
#include "dialogs/settings/CAddToSpamDlg.h"
#include "dialogs/settings/CClerkPromptDlg.h"
#include "engine/tray/CProcessorApp.h"
#include "platform/win/WinWindows.h"
#include "rules/CKLVRule.h"

namespace {

const char kAddToSpamCaption[] = "Add To SPAM Rules";
const char kCreateRuleCaption[] = "Create Management Rule";
const char kAccelerateCaption[] = "Accelerate Rule";
const char kMoveToDefaultCaption[] = "Move to Default";
// Add to SPAM Rules choices that need no junk check afterwards: the Spam Rules window, delete.
const int kAddChoiceSpamRules = 0;
const int kAddChoiceDelete = 3;
// A rule's age unit that takes every message delivered no later than its fixed date.
const LONG kAgeUnitFixedDate = 10;
// The role under which a rule's target folder is opened.
const int kRoleRuleFolder = 16;

}  // namespace

BOOL CProcessorApp::IsRoleFolder(const CBinaryValue& entryID, const CBinaryValue& storeEntryID,
                                 const CMapiFolder& role) {
  return !role.m_EntryID.IsEmpty() && entryID.IsEqual(role.m_EntryID) && storeEntryID.IsEqual(role.m_StoreEntryID);
}

void CProcessorApp::ShowCommandError(const CString& text, LPCTSTR pszCaption) {
  if (pszCaption) {
    ::MessageBoxA(m_hOutlookWnd, text, pszCaption, MB_ICONERROR);
    return;
  }
  CStatusMessage status;
  if (m_hOutlookWnd) status.SetOwner(CWnd::FromHandle(m_hOutlookWnd));
  status.SetText(text);
  status.ShowError();
}

// ---- Add to SPAM Rules ----------------------------------------------------------------------

void CProcessorApp::AddToSpamRules(CommandMap& map) {
  if (!PauseEngine()) return;
  CMapiFolder folder;
  CMapiMessageArray messages;
  if (!m_pConfig->OpenSelectedMessages(map, folder, messages, FALSE)) {
    ShowCommandError(m_pConfig->m_Status.GetText(), kAddToSpamCaption);
  } else if (IsRoleFolder(folder.m_EntryID, folder.m_StoreEntryID, m_pConfig->m_InboxFolder)) {
    AddSenderToSpamRules(map);
  } else if (IsRoleFolder(folder.m_EntryID, folder.m_StoreEntryID, m_pConfig->m_Spam.SpamLocation) ||
             IsRoleFolder(folder.m_EntryID, folder.m_StoreEntryID, m_pConfig->m_DeletedItemsFolder)) {
    AcceptSenderFromSpam(map);
  } else {
    ShowCommandError(
        "You must select a message that belongs to your default Inbox folder, your default Junk E-mail "
        "folder or your default Deleted Items folder.",
        kAddToSpamCaption);
  }
  ContinueEngine();
  RequestEngineRestart();
}

void CProcessorApp::AddSenderToSpamRules(CommandMap& map) { RunAddToSpamWindow(map, FALSE); }

void CProcessorApp::AcceptSenderFromSpam(CommandMap& map) { RunAddToSpamWindow(map, TRUE); }

void CProcessorApp::RunAddToSpamWindow(CommandMap& map, BOOL bAccept) {
  int& nLastChoice = bAccept ? m_pConfig->m_Spam.nLastAddActionAccept : m_pConfig->m_Spam.nLastAddAction;
  CAddToSpamDlg dlg(m_hOutlookWnd, bAccept);
  dlg.m_pConfig = m_pConfig;
  dlg.m_nChoice = nLastChoice;
  if (!dlg.LoadSelectedMessage(map)) {
    ShowCommandError(dlg.m_Status.GetText(), kAddToSpamCaption);
    return;
  }
  if (dlg.DoModal() != IDOK) return;
  nLastChoice = dlg.m_nChoice;
  if (!m_pConfig->WriteSpamRules("")) WriteLog(m_pConfig->m_Status.GetText());
  if (dlg.m_nChoice == kAddChoiceSpamRules) {
    ShowSpamRules();
  } else if (!bAccept && dlg.m_nChoice != kAddChoiceDelete) {
    // The engine is paused by the command; the message moves under its new rule at once.
    m_pConfig->ProcessJunkMail(&dlg.m_Folder, &dlg.m_Messages[0], NULL, NULL, NULL);
  }
}

// ---- Create Management Rule -------------------------------------------------------------------

BOOL CProcessorApp::CreateManagementRule(CommandMap& map, BOOL bDirect) {
  if (!PauseEngine()) return FALSE;
  BOOL bCreated = FALSE;
  CString failure;
  CMapiFolder folder;
  CMapiMessageArray messages;
  CMsgStore store;
  BOOL bSent = FALSE;
  CKLVRule* pRule = NULL;
  if (!m_pConfig->OpenSelectedMessages(map, folder, messages, FALSE) || !m_pConfig->OpenSelectedStore(map, store)) {
    failure = m_pConfig->m_Status.GetText();
  } else if (messages.GetSize() != 1) {
    failure = "Please select a message before selecting the Zorbel 'Create Management Rule' toolbar button.";
  } else if (!m_pConfig->IsSentByMe(messages[0], &bSent)) {
    failure = m_pConfig->m_Status.GetText();
  } else if (m_pConfig->FindRuleForMessage(messages[0], bSent, &pRule)) {
    failure = "You already have a Management Rule set up that processes the message you selected.";
  } else {
    bCreated = PromptForRule(messages[0], store, bSent, "ZB-Create.htm", bDirect);
  }
  if (!failure.IsEmpty()) ShowCommandError(failure, kCreateRuleCaption);
  ContinueEngine();
  RequestEngineRestart();
  return bCreated;
}

BOOL CProcessorApp::PromptForRule(CMapiMessage& message, CMsgStore& store, BOOL bSentByMe, LPCTSTR pszHelpFile,
                                  BOOL bDirect) {
  message.ReadRecipients(NULL);
  CClerkPromptDlg dlg;
  dlg.m_hOwner = m_hOutlookWnd;
  dlg.m_pConfig = m_pConfig;
  dlg.m_pMessage = &message;
  dlg.m_pStore = &store;
  dlg.m_bSentByMe = bSentByMe;
  // The engine is paused by the caller already.
  if (bDirect) return dlg.CreateRuleForMessage(FALSE);
  dlg.SetupControls(pszHelpFile);
  return dlg.DoModal() == IDOK;
}

// ---- Accelerate Rule ------------------------------------------------------------------------

void CProcessorApp::AccelerateRule(CommandMap& map) {
  if (m_pConfig->m_RuleList.m_bSuspended) {
    CStatusMessage text;
    text.SetText("You have suspended processing of your rules.");
    text.AddLine(
        "To process your rules, turn off the setting 'Suspend the processing of all Management Rules.' in the "
        "Management Rules window.",
        TRUE);
    ShowCommandError(text.GetText(), kAccelerateCaption);
    return;
  }
  CMapiFolder folder;
  CMapiMessageArray messages;
  if (!m_pConfig->OpenSelectedMessages(map, folder, messages, FALSE)) {
    ShowCommandError(m_pConfig->m_Status.GetText(), kAccelerateCaption);
    return;
  }
  if (messages.GetSize() != 1) {
    ShowCommandError("Please select a message before selecting the Zorbel 'Accelerate Rule' toolbar button.",
                     kAccelerateCaption);
    return;
  }
  CMapiMessage& message = messages[0];
  // Junk is not accelerated: it has gone to the junk folder already.
  int nJunk = 0;
  m_pConfig->ProcessJunkMail(&folder, &message, &nJunk, NULL, NULL);
  if (nJunk) return;

  BOOL bSent = FALSE;
  if (!folder.OpenMessage(&message)) {
    ShowCommandError(folder.GetStatusText(), kAccelerateCaption);
    return;
  }
  if (!message.ReadProperties(TRUE, NULL)) {
    ShowCommandError(message.GetStatusText(), kAccelerateCaption);
    return;
  }
  if (!m_pConfig->IsSentByMe(message, &bSent)) {
    ShowCommandError(m_pConfig->m_Status.GetText(), kAccelerateCaption);
    return;
  }
  for (;;) {
    CKLVRule* pRule = NULL;
    if (m_pConfig->FindRuleForMessage(message, bSent, &pRule)) {
      AccelerateFoundRule(pRule, folder, message);
      return;
    }
    int nAnswer = ::MessageBoxA(m_hOutlookWnd,
                                "None of your Management Rules are set to process this type of e-mail message.\n"
                                "Would you like to create a Management Rule for it now and accelerate that rule?",
                                kAccelerateCaption, MB_ICONWARNING | MB_YESNO);
    // A rule made now is found on the next turn and accelerated in the same command.
    if (nAnswer != IDYES || !CreateManagementRule(map, TRUE)) return;
  }
}

BOOL CProcessorApp::AccelerateFoundRule(CKLVRule* pRule, CMapiFolder& folder, CMapiMessage& message) {
  // A copy through the text form, so that the rule in the list keeps its own age.
  CString text;
  pRule->ToString(text);
  CKLVRule copy;
  if (!copy.FromString(text, &m_pConfig->m_Session)) {
    ShowCommandError(copy.m_Status.GetText(), kAccelerateCaption);
    return FALSE;
  }
  copy.m_nAgeUnit = kAgeUnitFixedDate;
  copy.m_FixedDate = message.m_DeliveryTime;
  copy.m_bOwnAge = TRUE;
  folder.ReleaseMessage(&message);
  if (!PauseEngine()) return FALSE;
  BOOL bRun = m_pConfig->OpenFolder(&copy.m_TargetFolder, FALSE, kRoleRuleFolder);
  if (!bRun) {
    CStatusMessage failure;
    failure.SetText("Could not access the mail folder for the rule that processes these types of messages.");
    failure.AddLine(m_pConfig->m_Status.GetText(), TRUE);
    ShowCommandError(failure.GetText(), kAccelerateCaption);
  } else {
    m_pConfig->ProcessRuleFolder(folder, &copy, FALSE, "", NULL, TRUE);
  }
  ContinueEngine();
  return bRun;
}

// ---- Move to Default --------------------------------------------------------------------------

void CProcessorApp::MoveToDefault(CommandMap& map) {
  CMapiFolder folder;
  CMapiMessageArray messages;
  if (!m_pConfig->OpenSelectedMessages(map, folder, messages, TRUE)) {
    ShowCommandError(m_pConfig->m_Status.GetText(), kMoveToDefaultCaption);
    return;
  }
  CConfigZB::RulesSettings& rules = m_pConfig->m_Rules;
  for (INT_PTR i = 0; i < messages.GetSize(); ++i) {
    BOOL bSent = FALSE;
    if (!m_pConfig->IsSentByMe(messages[i], &bSent)) {
      ShowCommandError(m_pConfig->m_Status.GetText(), kMoveToDefaultCaption);
      return;
    }
    CMapiFolder& target = bSent ? rules.DefaultSentLocation : rules.DefaultInboxLocation;
    if (!target.IsOpen()) {
      ShowCommandError(CString("You must select a default ") + (bSent ? "sent" : "received") +
                           " mail folder in the 'Default Rules' section of 'Management Rules'.",
                       kMoveToDefaultCaption);
      return;
    }
    // What has moved stays moved; the rest stays where it was.
    if (!folder.MoveMessage(&messages[i], &target, 0, TRUE, FALSE, FALSE)) {
      ShowCommandError(folder.GetStatusText(), kMoveToDefaultCaption);
      return;
    }
  }
}
