// Mirror rules: a people rule for mail received from someone has a twin for mail sent to them.
// The rule windows offer the twin when a people rule is created and offer to delete it with the
// rule; the rule lookup names the rule that would take a given message.
#include "engine/CConfigZB.h"
#include "rules/CKLVRule.h"

namespace {

// The people condition types: mail from the people, mail sent to them.
const int kFromPeople = 0;
const int kSentToPeople = 1;

CString DirectionText(BOOL bSentTo) { return bSentTo ? "send to " : "receive from "; }

}  // namespace

CKLVRule* CConfigZB::PromptCreateReverseRule(CKLVRule* rule) {
  if (!m_General.bPromptReversal) return NULL;
  CKLVRuleCondition* people = NULL;
  for (INT_PTR i = 0; i < rule->m_Conditions.GetSize() && !people; ++i) {
    CKLVRuleCondition& entry = rule->m_Conditions[i];
    if (entry.m_bInUse && (entry.m_nType == kFromPeople || entry.m_nType == kSentToPeople)) people = &entry;
  }
  if (!people || people->m_People.GetUserCount() == 0) return NULL;
  const BOOL bSentTo = people->m_nType == kSentToPeople;
  m_Status.SetText("You have created a rule to move messages you " + DirectionText(bSentTo) +
                   people->m_People.FormatUserNames() + ".\n\n" +
                   "Would you like to also create a rule to move messages you " + DirectionText(!bSentTo) + "them?");
  // Asked as a wait for the user (the automatic clerk asks on the worker): a command may use the
  // configuration meanwhile, and a rule list a window changed meanwhile gets no mirror of a rule
  // that may be gone.
  CStatusMessage question(m_Status);
  BeginIdle();
  int nAnswer = question.AskYesNo();
  EndIdle();
  if (nAnswer != IDYES || IsConfigChanged()) return NULL;
  return AddReverseRule(rule);
}

CKLVRule* CConfigZB::AddReverseRule(CKLVRule* rule) {
  // Everything is taken from the rule before the list grows and may move it.
  CString text;
  rule->ToString(text);
  CString owner = rule->m_strOwner;
  CIndexedArray<CKLVRule>& rules = m_RuleList.m_Rules;
  rules.SetSize(rules.GetSize() + 1);
  CKLVRule* copy = &rules[rules.GetSize() - 1];
  copy->FromString(text, &m_Session);
  copy->m_strOwner = owner;

  CKLVRuleCondition* from = copy->FindCondition(kFromPeople);
  CKLVRuleCondition* sentTo = copy->FindCondition(kSentToPeople);
  if (from && sentTo) {
    CMapiAddressBook formerFrom;
    formerFrom.CopyUsers(from->m_People, TRUE);
    from->m_People.CopyUsers(sentTo->m_People, TRUE);
    sentTo->m_People.CopyUsers(formerFrom, TRUE);
    const BOOL bFromInUse = from->m_bInUse;
    from->m_bInUse = sentTo->m_bInUse;
    sentTo->m_bInUse = bFromInUse;
  }
  return copy;
}

void CConfigZB::PromptDeleteReverseRule(CKLVRule* rule, CKLVRule** ppMirror) {
  *ppMirror = NULL;
  const BOOL bSentTo = rule->HasSentToCondition();
  CKLVRuleCondition* people = rule->FindCondition(bSentTo ? kSentToPeople : kFromPeople);
  if (!people) return;
  const int nOpposite = bSentTo ? kFromPeople : kSentToPeople;
  for (int i = 0; i < m_RuleList.GetCount(); ++i) {
    CKLVRule* candidate = m_RuleList.GetRule(i);
    // A rule is never its own mirror, or the caller would delete it twice.
    if (candidate == rule || !candidate->HasConditionType(nOpposite)) continue;
    CKLVRuleCondition* opposite = candidate->FindCondition(nOpposite);
    if (!people->m_People.CompareUsers(opposite->m_People)) continue;

    if (!rule->m_TargetFolder.IsOpen() && !candidate->m_TargetFolder.IsOpen()) return;
    if (rule->m_bExpired && candidate->m_bExpired) return;
    m_Status.SetText("You are deleting a rule to move messages you " + DirectionText(bSentTo) +
                     people->m_People.FormatUserNames() + ".\n\n" +
                     "Would you like to also delete the rule to move message you " + DirectionText(!bSentTo) +
                     "them?");
    if (m_Status.AskYesNo() == IDYES) *ppMirror = candidate;
    return;
  }
}

BOOL CConfigZB::FindRuleForMessage(CMapiMessage& message, BOOL bSentByMe, CKLVRule** ppRule) {
  *ppRule = NULL;
  if (!message.ReadProperties(TRUE, NULL)) {
    m_Status.SetText(message.GetStatusText());
    LogOnceForMessage(message, m_Status.GetText());
    return FALSE;
  }
  for (int i = 0; i < m_RuleList.GetCount(); ++i) {
    CKLVRule* rule = m_RuleList.GetRule(i);
    if (rule->TestCriteria(&m_Session, &message, bSentByMe, &m_General.EmailAddresses, FALSE, NULL)) {
      *ppRule = rule;
      return TRUE;
    }
  }
  return FALSE;
}
