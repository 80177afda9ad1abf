// The application's answers to single messages outside the engine's cycle: the examination
// commands that explain why the open message is or is not processed, the notice shown when
// the engine has examined a marked message, and the handling of a message the user has just
// read in its own window.
#include "dialogs/framework/CKLVDialog.h"
#include "engine/tray/CProcessorApp.h"
#include "platform/win/WinWindows.h"
#include "rules/CKLVRule.h"

namespace {

// The examination notices: one message (its subject in a static text) and several messages.
const UINT kOneExaminedTemplate = 238;
const int kExaminedSubject = 1071;
const UINT kSomeExaminedTemplate = 240;
const int kNoticeSubjectLength = 57;
// The question of Mark for Examination: which section reports on the message.
const UINT kMarkTemplate = 239;
const int kMarkRules = 1265;
const int kMarkClerk = 1266;
const int kReportByRules = 0;
const int kReportByClerk = 1;

// The report names of the examination commands' Notepad files.
const char kReportName[] = "Zorbel Test";
const char kReportExtension[] = ".tmp";

CConfigZB* AppConfig() {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  return pApp ? pApp->GetConfig() : NULL;
}

}  // namespace

void ShowTextInNotepad(const CString& text) {
  CConfigZB* pConfig = AppConfig();
  if (pConfig) pConfig->ShowReport(text, kReportName, kReportExtension);
}

void ShowExamineNotice(const CString& text) {
  if (text.IsEmpty()) {
    CKLVDialog notice(kSomeExaminedTemplate, NULL);
    notice.DoModal();
    return;
  }
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  HWND hOutlook = pApp ? pApp->GetOutlookWindow() : NULL;
  CString subject = text;
  if (subject.GetLength() > kNoticeSubjectLength) subject = subject.Left(kNoticeSubjectLength) + "...";
  CKLVDialog notice(kOneExaminedTemplate, hOutlook ? CWnd::FromHandle(hOutlook) : NULL);
  notice.BindControl(BIND_STATIC, kExaminedSubject, &subject);
  notice.DoModal();
}

// ---- Examination commands ---------------------------------------------------------------------

void CProcessorApp::ExamineAgainstRules(CommandMap& map) {
  if (!PauseEngine()) return;
  CString report;
  m_pConfig->m_RuleList.SetTraceText(&report);
  CMsgStore store;
  CMapiMessage message;
  BOOL bSent = FALSE;
  if (!m_pConfig->OpenSelectedMessage(map, store, message) || !m_pConfig->IsSentByMe(message, &bSent)) {
    ShowCommandError(m_pConfig->m_Status.GetText());
  } else {
    int nUnit = m_pConfig->m_General.nDefaultOldType;
    int nAmount = m_pConfig->m_General.nDefaultOldAmount;
    CKLVRule* pFound = NULL;
    m_pConfig->m_RuleList.FindMatchingRule(&m_pConfig->m_Session, &message, bSent, &m_pConfig->m_General.EmailAddresses,
                                           &nUnit, &nAmount, &pFound, FALSE, &report, NULL);
    ShowTextInNotepad(report);
  }
  m_pConfig->m_RuleList.ClearTraceText();
  ContinueEngine();
}

void CProcessorApp::ExamineAgainstSpamRules(CommandMap& map) {
  if (!PauseEngine()) return;
  CMsgStore store;
  CMapiMessage message;
  CConfigZB& config = *m_pConfig;
  if (!config.OpenSelectedMessage(map, store, message)) {
    ShowCommandError(config.m_Status.GetText());
  } else if (!message.ReadProperties(TRUE, NULL)) {
    ShowCommandError(message.GetStatusText());
  } else if (message.m_ParentEntryID.IsEmpty()) {
    ShowCommandError("Could not locate the ID for the folder that this message belongs to.");
  } else {
    CString report;
    const CBinaryValue& storeID = store.m_StoreEntryID;
    if (!storeID.IsEqual(config.m_InboxFolder.m_StoreEntryID) &&
        !storeID.IsEqual(config.m_Spam.SpamLocation.m_StoreEntryID)) {
      report = "This message does not belong to your Inbox folder or Spam folder.";
    } else if (!IsRoleFolder(message.m_ParentEntryID, storeID, config.m_InboxFolder) &&
               !IsRoleFolder(message.m_ParentEntryID, storeID, config.m_Spam.SpamLocation)) {
      report = "This message does not belong to your default Inbox folder or Spam folder.";
    } else {
      CMapiFolder parent;
      parent.m_EntryID.Copy(message.m_ParentEntryID);
      parent.m_StoreEntryID.Copy(storeID);
      if (!store.OpenFolder(parent)) {
        report = store.GetStatusText();
      } else {
        // The real check: a message found to be junk goes to the junk folder now.
        int nJunk = 0;
        BOOL bChecked = config.ProcessJunkMail(&parent, &message, &nJunk, &report, NULL);
        if (!bChecked)
          report = "This message could not be checked or processed.\n\n" + report;
        else if (nJunk)
          report = "This message will be processed as spam.\n\n" + report;
        else
          report = "This message will not be processed as spam.\n\n" + report;
      }
    }
    ShowTextInNotepad(report);
  }
  ContinueEngine();
}

void CProcessorApp::MarkForExamination(CommandMap& map) {
  if (!PauseEngine()) return;
  CMsgStore store;
  CMapiMessage message;
  CConfigZB& config = *m_pConfig;
  const CMapiFolderArray& processFolders = config.m_General.ProcessFolders;
  INT_PTR nFolder = 0;
  if (!config.OpenSelectedMessage(map, store, message)) {
    ShowCommandError(config.m_Status.GetText());
  } else if (!message.ReadProperties(FALSE, NULL)) {
    ShowCommandError(message.GetStatusText());
  } else if (message.m_ParentEntryID.IsEmpty()) {
    ShowCommandError("Could not locate the parent folder ID for this message.");
  } else {
    while (nFolder < processFolders.GetSize() &&
           !IsRoleFolder(message.m_ParentEntryID, store.m_StoreEntryID, processFolders[nFolder]))
      ++nFolder;
    if (nFolder == processFolders.GetSize()) {
      ShowCommandError(
          "This message does not belong to any of the mail folders specified in your Global Settings under "
          "\"Zorbel should move messages from the following folders\"");
    } else {
      int nReporter = kReportByRules;
      CKLVDialog ask(kMarkTemplate, m_hOutlookWnd ? CWnd::FromHandle(m_hOutlookWnd) : NULL);
      ask.BindControl(BIND_RADIO, kMarkRules, &nReporter);
      ask.SetRadioValue(kMarkRules, kReportByRules);
      ask.BindControl(BIND_RADIO, kMarkClerk, &nReporter, 0, 0, 0, config.m_Clerk.nPromptType == 0);
      ask.SetRadioValue(kMarkClerk, kReportByClerk);
      if (ask.DoModal() == IDOK) {
        CString subject = message.m_strSubject;
        subject.Replace("$$$", " ");
        CMapStringToString& list = nReporter == kReportByClerk ? config.m_ClerkExamineList : config.m_RuleExamineList;
        list.SetAt(message.m_EntryID.ToHex(), subject);
        if (!config.WriteTestExamine()) ShowCommandError(config.m_Status.GetText());
      }
    }
  }
  ContinueEngine();
}

// ---- A message was read -------------------------------------------------------------------------

void CProcessorApp::OnMessageRead(CommandMap& map) {
  CConfigZB& config = *m_pConfig;
  CMsgStore store;
  CMapiMessage message;
  if (!map.LookupEntryID(CMDKEY_STORE_ID, store.m_StoreEntryID) ||
      !map.LookupEntryID(CMDKEY_MESSAGE_ID, message.m_EntryID))
    return;
  if (!config.m_Session.OpenStore(&store) || !store.OpenMessage(message) || !message.ReadProperties(TRUE, NULL) ||
      message.m_ParentEntryID.IsEmpty())
    return;
  if (!IsRoleFolder(message.m_ParentEntryID, store.m_StoreEntryID, config.m_InboxFolder)) return;

  if (config.m_Clerk.bPromptRead) {
    BOOL bSent = FALSE;
    if (!config.IsSentByMe(message, &bSent)) return;
    CKLVRule* pRule = NULL;
    if (!config.FindRuleForMessage(message, bSent, &pRule)) PromptForRule(message, store, bSent, "ZB-IC.htm", FALSE);
  }
  if (config.m_RuleList.m_bSuspended) return;
  if (!PauseEngine()) return;
  const CMapiFolderArray& processFolders = config.m_General.ProcessFolders;
  for (INT_PTR i = 0; i < processFolders.GetSize(); ++i) {
    if (!processFolders[i].m_EntryID.IsEqual(message.m_ParentEntryID)) continue;
    CMapiFolder folder;
    folder.m_EntryID.Copy(message.m_ParentEntryID);
    folder.m_StoreEntryID.Copy(store.m_StoreEntryID);
    if (store.OpenFolder(folder)) config.CheckSingleMessage(folder, message);
    break;
  }
  ContinueEngine();
}
