// The rule list: the rules file read and written, the rules reordered and removed, and the
// two-pass search (To recipients only, then all recipients) for the rule that takes a message.
#include "rules/CRuleList.h"

#include <new>

#include "corelib/CFileSystem.h"
#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVListCtrl.h"
#include "rules/CCodeGenerator.h"

CRuleList::~CRuleList() { m_Rules.RemoveAll(); }

// Empties the list before reading, so a failed read leaves no rules behind. Both flags are reset
// too, and a file without "SUSPEND" and "E-MAIL" lines means not suspended and e-mail on.
BOOL CRuleList::Load(CString path, CMapiSession* session, CRulesFileOwner* config) {
  m_bSuspended = FALSE;
  m_bEmail = TRUE;
  m_Rules.RemoveAll();
  m_UnreadLines.RemoveAll();
  m_Status.SetText("Could not read the file '" + path + "'.");
  CFileSystem files;
  BOOL found = FALSE;
  // A missing file is not an error: it gives an empty list. If the check itself fails, ReadLines
  // is still tried and supplies the error text.
  if (files.FileExists(path, found) && !found) return TRUE;
  CStringArray lines;
  if (!files.ReadLines(path, lines, FALSE, 0)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CStringArray parts;
    SplitString(lines[i], "%$%", parts);
    if (parts.GetSize() == 0) continue;
    const CString& key = parts[0];
    if (key == "SUSPEND") {
      if (parts.GetSize() > 1) m_bSuspended = parts[1] == "Y";
    } else if (key == "E-MAIL") {
      if (parts.GetSize() > 1) m_bEmail = parts[1] == "Y";
    } else if (key.Left(5) == "RULE ") {
      // The rule is read directly in its place in the array, so a failed one has to be taken out
      // again below.
      m_Rules.SetSize(m_Rules.GetSize() + 1);
      CKLVRule& rule = m_Rules[m_Rules.GetSize() - 1];
      if (parts.GetSize() > 1 && rule.FromString(parts[1], session)) {
        // The owner follows the five characters of "RULE ": the key "RULE Sales" gives "Sales".
        rule.m_strOwner = key.Mid(5);
        continue;
      }
      // A rule that does not read is kept as its line, so that saving never erases it.
      CString reason = rule.m_Status.GetText();
      // The reason was copied first because this removal destroys the rule that holds it.
      m_Rules.RemoveAt(m_Rules.GetSize() - 1);
      m_UnreadLines.Add(lines[i]);
      CString logged;
      // Load does not clear m_LoggedLines, so reading the file again does not log the same line
      // twice. Without a configuration object the line is kept but not logged.
      if (config != NULL && !m_LoggedLines.Lookup(lines[i], logged)) {
        m_LoggedLines[lines[i]] = "";
        config->WriteLog("Could not read a rule of the file '" + path + "'; its line is kept as it is. " + reason,
                         NULL);
      }
    } else if (parts.GetSize() >= 2 && config != NULL) {
      // Any other key with a value is a setting sharing the file, and goes to the configuration
      // object.
      config->SetKeyValue(key, parts[1]);
    }
  }
  return TRUE;
}

BOOL CRuleList::Save(CString path, CRulesFileOwner* config) {
  m_Status.SetText("Could not write the file '" + path + "'.");
  CStringArray lines;
  // The settings lines must be written again, because the file is rebuilt from these lines alone.
  if (config != NULL) config->WriteRulesFileKeys(lines);
  lines.Add(CString("SUSPEND%$%") + (m_bSuspended ? "Y" : "N"));
  lines.Add(CString("E-MAIL%$%") + (m_bEmail ? "Y" : "N"));
  for (INT_PTR i = 0; i < m_Rules.GetSize(); ++i) {
    CString text;
    m_Rules[i].ToString(text);
    lines.Add("RULE " + m_Rules[i].m_strOwner + "%$%" + text);
  }
  lines.Append(m_UnreadLines);
  CFileSystem files;
  if (!files.WriteLines(path, lines, TRUE, FALSE)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

CKLVRule* CRuleList::AddRuleFromString(CMapiSession* session, CString owner, CString ruleString) {
  // The text is tried on a scratch rule first, so text that does not read leaves the list
  // unchanged.
  CKLVRule scratch;
  if (!scratch.FromString(ruleString, session)) {
    m_Status.SetText(scratch.m_Status.GetText());
    return NULL;
  }
  m_Rules.SetSize(m_Rules.GetSize() + 1);
  CKLVRule* rule = &m_Rules[m_Rules.GetSize() - 1];
  rule->FromString(ruleString, session);
  rule->m_strOwner = owner;
  return rule;
}

// Keeps the ID if no other rule has it, else draws 20 random characters until one is free. The
// rule is told from the others by address, so it may already be in the list.
void CRuleList::MakeIDUnique(CKLVRule& rule) {
  CCodeGenerator generator;
  for (;;) {
    BOOL taken = FALSE;
    for (INT_PTR i = 0; i < m_Rules.GetSize() && !taken; ++i)
      taken = &m_Rules[i] != &rule && m_Rules[i].m_strID == rule.m_strID;
    if (!taken) return;
    rule.m_strID = generator.MakeRandomString(20);
  }
}

// Compares addresses, not contents: a copy of a rule is not found and gives -1.
int CRuleList::FindIndex(const CKLVRule* rule) const {
  for (INT_PTR i = 0; i < m_Rules.GetSize(); ++i)
    if (&m_Rules[i] == rule) return int(i);
  return -1;
}

// The two places must differ, since each is destroyed and rebuilt from the other. The places keep
// their addresses, so a pointer to one refers to the other rule afterwards.
void CRuleList::SwapRules(INT_PTR a, INT_PTR b) {
  CKLVRule* first = &m_Rules[a];
  CKLVRule* second = &m_Rules[b];
  CKLVRule held(std::move(*first));
  first->~CKLVRule();
  ::new (static_cast<void*>(first)) CKLVRule(std::move(*second));
  second->~CKLVRule();
  ::new (static_cast<void*>(second)) CKLVRule(std::move(held));
}

// Returns the index the rule had, or 0 when it is not in the list or already at the end it moves
// towards. The out pointer is written only after a move and gives the rule's new address.
int CRuleList::MoveRule(CKLVRule* rule, int step, CKLVRule** out) {
  const int i = FindIndex(rule);
  const int j = i + step;
  if (i < 0 || j < 0 || j >= GetCount()) return 0;
  SwapRules(i, j);
  if (out != NULL) *out = &m_Rules[j];
  return i;
}

int CRuleList::MoveRuleUp(CKLVRule* rule, CMapiSession*, CKLVRule** out) { return MoveRule(rule, -1, out); }

int CRuleList::MoveRuleDown(CKLVRule* rule, CMapiSession*, CKLVRule** out) { return MoveRule(rule, 1, out); }

void CRuleList::RemoveRule(CKLVRule* rule, HWND listControl) {
  const int a = FindIndex(rule);
  if (a < 0) return;
  // The rules after the removed one move down a place, and so do their addresses.
  CMapPtrToPtr oldAddresses;
  // Taken before the removal, while the old addresses still stand. With four rules and place 1
  // removed, the addresses of places 2 and 3 map to 1 and 2.
  for (int i = a + 1; i < GetCount(); ++i) oldAddresses[&m_Rules[i]] = reinterpret_cast<void*>(INT_PTR(i - 1));
  m_Rules.RemoveAt(a);
  if (listControl == NULL) return;
  CKLVListCtrl list(CWnd::FromHandle(listControl));
  // The removed rule's line must go before the others are given new addresses, because the next
  // rule may now have the address that this line holds.
  list.DeleteItemByData(rule);
  for (int item = 0; item < list.GetItemCount(); ++item) {
    void* index = NULL;
    if (oldAddresses.Lookup(list.GetItemData(item), index)) list.SetItemData(item, &m_Rules[INT_PTR(index)]);
  }
}

// The first pass tests every eligible rule on the To recipients, so a later rule that matches
// there wins over an earlier one that matches only in the second pass. Disabled rules take part
// only when includeDisabled is set.
BOOL CRuleList::FindMatchingRule(CMapiSession* session, CMapiMessage* message, BOOL sentByMe,
                                 CStringArray* ownAddresses, int* defaultUnit, int* defaultAmount, CKLVRule** out,
                                 BOOL includeDisabled, CString* report, CString* stepTrace) {
  CMapPtrToPtr recipientTypes;
  // Only the keys 1 and 2 count here; the values stay NULL.
  recipientTypes[reinterpret_cast<void*>(1)] = NULL;
  recipientTypes[reinterpret_cast<void*>(2)] = NULL;
  for (int pass = 1; pass <= 2; ++pass) {
    for (int i = 0; i < GetCount(); ++i) {
      CKLVRule& rule = m_Rules[i];
      if (!rule.m_bEnabled && !includeDisabled) continue;
      // The second pass repeats only rules with a condition or exception of these types; for the
      // rest the wider set of recipients is not tried.
      if (pass == 2 && !rule.UsesConditionTypeIn(recipientTypes) && !rule.UsesExceptionTypeIn(recipientTypes))
        continue;
      if (rule.Test(session, message, sentByMe, ownAddresses, defaultUnit, defaultAmount, pass == 1, stepTrace)) {
        if (report != NULL) *report += "\n\n      Result: This message will be processed by this rule.";
        if (out != NULL) *out = &rule;
        return TRUE;
      }
      if (report != NULL) *report += "\n\n      Result: This message will not be processed by this rule.";
    }
    if (report != NULL) *report += "\n" + CString('-', 71) + "\n";
  }
  if (out != NULL) *out = NULL;
  return FALSE;
}

// This search does not look at m_bEnabled, so disabled rules are asked as well.
BOOL CRuleList::IsSenderInAnyRule(CMapiSession* session, CMapiMessage* message) {
  for (int i = 0; i < GetCount(); ++i)
    if (m_Rules[i].MatchesSender(session, message)) return TRUE;
  return FALSE;
}

void CRuleList::CollectPeopleAddresses(CMapiSession* session) {
  for (int i = 0; i < GetCount(); ++i) m_Rules[i].CollectPeopleAddresses(session);
}

void CRuleList::CloseTargetFolders() {
  for (int i = 0; i < GetCount(); ++i) m_Rules[i].CloseFolders();
}

void CRuleList::CloseAllFolders() {
  CloseTargetFolders();
  // Goes beyond CloseTargetFolders by also closing the m_TargetFolder of each rule.
  for (int i = 0; i < GetCount(); ++i) m_Rules[i].m_TargetFolder.Close();
}

void CRuleList::SetTraceText(CString* report) {
  for (int i = 0; i < GetCount(); ++i) m_Rules[i].SetTraceText(report);
}

void CRuleList::ClearTraceText() {
  for (int i = 0; i < GetCount(); ++i) m_Rules[i].ClearTraceText();
}
