// Rule expiry: the date each rule last moved a message (or was first seen) in the Rule Expire
// Info file, brought up to date with the rules that moved mail since, and rules unused for
// EXPIRE RULES AMOUNT days marked expired.
#include "corelib/CBinaryValue.h"
#include "engine/CConfigZB.h"
#include "platform/mfc/CSingleLock.h"
#include "rules/CKLVRule.h"

namespace {

const int kRuleIDLength = 20;

CString NowText() {
  CBinaryValue now;
  now.WriteDate(CTime::GetCurrentTime());
  return now.ToHex();
}

}  // namespace

BOOL CConfigZB::ReadRuleExpireInfo(CMapStringToString& map, const CString& path) {
  map.RemoveAll();
  CString file = path.IsEmpty() ? GetRuleExpireInfoFileName() : path;
  CSingleLock lock(&m_Lock, TRUE);
  BOOL bFound = FALSE;
  CStringArray lines;
  if (!ReadDataFile(file, lines, bFound, m_FileSystem)) {
    m_Status.SetText(m_FileSystem.GetStatusText());
    return FALSE;
  }
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) map.SetAt(lines[i].Left(kRuleIDLength), lines[i].Mid(kRuleIDLength));
  return TRUE;
}

BOOL CConfigZB::WriteRuleExpireInfo(const CMapStringToString& map) {
  CStringArray lines;
  POSITION pos = map.GetStartPosition();
  while (pos) {
    CString id, date;
    map.GetNextAssoc(pos, id, date);
    lines.Add(id + date);
  }
  CSingleLock lock(&m_Lock, TRUE);
  // Whole or not at all: a half-written file would date every rule left out as new today.
  if (!WriteDataFile(GetRuleExpireInfoFileName(), lines, m_FileSystem)) {
    m_Status.SetText(m_FileSystem.GetStatusText());
    return FALSE;
  }
  return TRUE;
}

BOOL CConfigZB::UpdateRuleExpireInfo(CMapStringToString& map) {
  // One update at a time, and no rule's use noted halfway through one.
  CSingleLock lock(&m_Lock, TRUE);
  if (!ReadRuleExpireInfo(map, "")) return FALSE;
  CString now = NowText();
  BOOL bChanged = FALSE;
  CString date;
  if (m_RuleList.GetCount() > 0) {
    CMapStringToString ids;
    for (int i = 0; i < m_RuleList.GetCount(); ++i) {
      const CString& id = m_RuleList.GetRule(i)->m_strID;
      ids.SetAt(id, "");
      if (!map.Lookup(id, date)) {
        map.SetAt(id, now);
        bChanged = TRUE;
      }
    }
    CStringArray gone;
    POSITION pos = map.GetStartPosition();
    while (pos) {
      CString id, seen;
      map.GetNextAssoc(pos, id, date);
      if (!ids.Lookup(id, seen)) gone.Add(id);
    }
    for (INT_PTR i = 0; i < gone.GetSize(); ++i) map.RemoveKey(gone[i]);
    bChanged = bChanged || gone.GetSize() > 0;
  }
  BOOL bUsed = !m_RuleUseDates.IsEmpty();
  POSITION pos = m_RuleUseDates.GetStartPosition();
  while (pos) {
    CString id, value;
    m_RuleUseDates.GetNextAssoc(pos, id, value);
    map.SetAt(id, now);
  }
  if (!bUsed && !bChanged) return TRUE;
  if (!WriteRuleExpireInfo(map)) return FALSE;
  m_RuleUseDates.RemoveAll();
  return TRUE;
}

void CConfigZB::NoteRuleUsed(const CString& ruleID) {
  CSingleLock lock(&m_Lock, TRUE);
  m_RuleUseDates.SetAt(ruleID, "");
}

void CConfigZB::ProcessExpiredRules() {
  CMapStringToString map;
  if (!UpdateRuleExpireInfo(map)) return;
  if (!m_General.bExpireRules) return;
  CTime now = CTime::GetCurrentTime();
  BOOL bChanged = FALSE;
  for (int i = m_RuleList.GetCount() - 1; i >= 0 && m_General.bExpireRules; --i) {
    CKLVRule* rule = m_RuleList.GetRule(i);
    CString date;
    if (!map.Lookup(rule->m_strID, date)) continue;
    LONGLONG nDays = (now - HexToDate(date)).GetTotalSeconds() / 86400;
    // A rule that is expired already changes nothing, so the files are not written again.
    if (nDays >= m_General.nExpireRulesAmount && !rule->m_bExpired) {
      rule->m_bExpired = TRUE;
      bChanged = TRUE;
    }
  }
  if (bChanged) WriteAll();
}
