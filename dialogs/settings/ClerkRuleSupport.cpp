// The rule and the preview of the Interactive Clerk's windows.
#include "dialogs/settings/ClerkRuleSupport.h"

#include "corelib/CMailUser.h"
#include "dialogs/framework/CRichEditStreamer.h"
#include "engine/CConfigZB.h"
#include "rules/CKLVRule.h"

namespace {
// Turns one mail message into a rule for its correspondent and helps a window show that message.
// PrepareClerkRule fills a rule the caller owns, AppendClerkRule passes it to the profile's rule
// list as text, and SaveClerkRule then writes the configuration, so they are needed in that order.
// The preview and the sender's address are worked out from the message alone and do not touch the
// rule. Failures go to the log or a message box, depending on the function.
const int kReceivedFrom = 0;
const int kSentTo = 1;
}  // namespace

const char kClerkNoDeletedItems[] =
    "Zorbel was not able to locate your Deleted Items folder.\nPlease close and restart your Microsoft Outlook "
    "application.";

// The conditions and the destination are already set in the rule when FALSE comes back, so a
// caller must not append it then.
BOOL PrepareClerkRule(CConfigZB* pConfig, CKLVRule& rule, CMapiMessage& message, BOOL bSentByMe,
                      BOOL bSenderEntryId, const CMapiFolder* pDestination) {
  rule.InitConditions();
  rule.m_TargetFolder.CopyIdentity(pDestination ? *pDestination : pConfig->m_General.DefaultLocFolder);
  // A folder that does not open is logged without ending the work: the rule already has its
  // identity from CopyIdentity.
  if (!pConfig->OpenFolder(&rule.m_TargetFolder, FALSE, 0)) pConfig->LogStatusText("Clerk rule folder");
  CKLVRuleCondition* people = rule.FindCondition(bSentByMe ? kSentTo : kReceivedFrom);
  if (!people) return FALSE;
  people->m_bInUse = TRUE;
  if (bSentByMe) {
    // A sent message with three recipients gives three people in the one condition.
    for (INT_PTR i = 0; i < message.m_Recipients.GetSize(); ++i) {
      CMailUser& recipient = message.m_Recipients[i];
      CMailUser* user = people->m_People.AddUser();
      user->m_strDisplayName = recipient.m_strDisplayName;
      user->m_strEmailAddress = recipient.m_strEmailAddress;
      user->m_strAddressType = recipient.m_strAddressType;
    }
  } else {
    CMailUser* user = people->m_People.AddUser();
    user->m_strDisplayName = message.m_strSenderName;
    user->m_strEmailAddress = message.m_strSenderAddress;
    user->m_strAddressType = message.m_strSenderAddressType;
    // The entry ID is copied on request and for the sender alone; recipients above are described
    // by name, address and type.
    if (bSenderEntryId) user->m_EntryID.Copy(message.m_SenderEntryID);
  }
  return TRUE;
}

CKLVRule* AppendClerkRule(CConfigZB* pConfig, CKLVRule& rule) {
  CString text;
  rule.ToString(text);
  // The entry in the list is built from the text, so later changes to the caller's rule do not
  // reach it. Callers that need the stored rule must use the returned pointer.
  CKLVRule* added = pConfig->m_RuleList.AddRuleFromString(&pConfig->m_Session, "", text);
  if (!added) pConfig->WriteLog("Clerk rule: " + pConfig->m_RuleList.m_Status.GetText());
  return added;
}

void SaveClerkRule(CConfigZB* pConfig, BOOL bShow, CWnd* pOwner) {
  if (pConfig->WriteAll()) return;
  if (!bShow) {
    pConfig->LogStatusText("The new Management Rule could not be saved");
    return;
  }
  CStatusMessage status;
  status.SetText("The new Management Rule could not be saved.\n" + pConfig->m_Status.GetText());
  status.SetOwner(pOwner);
  // Without an owner window the box gets a caption of its own.
  if (!pOwner || !pOwner->GetSafeHwnd()) status.SetCaption("Create Rule");
  status.ShowError();
}

void ShowClerkPreview(CWnd* pBody, CMapiMessage* pMessage) {
  if (!pBody || !pBody->GetSafeHwnd()) return;
  pBody->SendMessage(EM_SETREADONLY, TRUE, 0);
  // Cleared before loading so that the text of the message shown before cannot stay behind when
  // there is no new one.
  pBody->SetWindowText("");
  CRichEditStreamer streamer;
  streamer.m_pWindow = pBody;
  streamer.m_bWithoutObjects = TRUE;
  if (pMessage) streamer.LoadMessageBody(pMessage, FALSE, FALSE);
  // The test looks at the control, not at the load's result, so a missing message, an empty body
  // and a load that wrote nothing end in the same line.
  if (pBody->GetWindowTextLength() == 0) pBody->SetWindowText("<This messages does not have any text.>");
}

CString GetClerkSenderAddress(CConfigZB* pConfig, CMapiMessage& message) {
  CMailUser sender;
  sender.m_EntryID.Copy(message.m_SenderEntryID);
  sender.m_strEmailAddress = message.m_strSenderAddress;
  sender.m_strAddressType = message.m_strSenderAddressType;
  CString address = sender.GetInternetAddress(&pConfig->m_Session);
  // The fallback is the address as stored, which need not be in Internet form, so callers cannot
  // count on an "@" in it.
  return address.IsEmpty() ? message.m_strSenderAddress : address;
}
