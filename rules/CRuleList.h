// The ordered Management Rules of a profile with their rules file: the settings lines that
// share it, the "SUSPEND" and "E-MAIL" flags, the rules in the order of evaluation, and the
// search for the first rule that takes a message.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/CMapStringToString.h"
#include "rules/CKLVRule.h"
#include "rules/CRulesFileOwner.h"

class CRuleList : public CObject {
 public:
  CRuleList() = default;
  CRuleList(const CRuleList&) = delete;
  CRuleList& operator=(const CRuleList&) = delete;
  ~CRuleList() override;

  BOOL Load(CString path, CMapiSession* session, CRulesFileOwner* config);
  BOOL Save(CString path, CRulesFileOwner* config);
  // A new rule read from the text, with the owner; NULL (and no rule added) when the text
  // does not read.
  CKLVRule* AddRuleFromString(CMapiSession* session, CString owner, CString ruleString);
  // Draws a new ID for a rule made in the program while another rule of the list holds its ID.
  void MakeIDUnique(CKLVRule& rule);
  int MoveRuleUp(CKLVRule* rule, CMapiSession* session, CKLVRule** out);
  int MoveRuleDown(CKLVRule* rule, CMapiSession* session, CKLVRule** out);
  void RemoveRule(CKLVRule* rule, HWND listControl);
  BOOL FindMatchingRule(CMapiSession* session, CMapiMessage* message, BOOL sentByMe, CStringArray* ownAddresses,
                        int* defaultUnit, int* defaultAmount, CKLVRule** out, BOOL includeDisabled, CString* report,
                        CString* stepTrace);
  BOOL IsSenderInAnyRule(CMapiSession* session, CMapiMessage* message);
  void CollectPeopleAddresses(CMapiSession* session);
  void CloseTargetFolders();
  void CloseAllFolders();
  void SetTraceText(CString* report);
  void ClearTraceText();

  int GetCount() const { return int(m_Rules.GetSize()); }
  CKLVRule* GetRule(int i) { return &m_Rules[i]; }
  int FindIndex(const CKLVRule* rule) const;

  CStatusMessage m_Status;
  CIndexedArray<CKLVRule> m_Rules;
  BOOL m_bSuspended = FALSE;
  BOOL m_bEmail = FALSE;
  // "RULE " lines that could not be read, written back unchanged after the rules.
  CStringArray m_UnreadLines;

 private:
  // Exchanges two rules whole: text, folders with their open interfaces and caches, owner,
  // actions and fixed date.
  void SwapRules(INT_PTR a, INT_PTR b);
  int MoveRule(CKLVRule* rule, int step, CKLVRule** out);
  // Unreadable lines already written to the log.
  CMapStringToString m_LoggedLines;
};
