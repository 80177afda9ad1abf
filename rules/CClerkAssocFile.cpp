// The older association file: settings lines and rule lines split at "%$%". A rule record is
// the hex text of little-endian longs and NUL-terminated texts; the file comes from outside,
// so a record that ends early is left out rather than read past its end, and one with a
// negative number rather than saved as another rule.
#include "rules/CClerkAssocFile.h"

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"

CClerkAssocFile::CClerkAssocFile() { SetDefaults(); }

CClerkAssocFile::~CClerkAssocFile() = default;

void CClerkAssocFile::SetDefaults() {
  m_bUnread = FALSE;
  m_nDaysOld = 30;
  m_EmailAddresses.RemoveAll();
}

BOOL CClerkAssocFile::ReadClerkKey(CStringArray& parts) {
  if (parts.GetSize() < 2) return FALSE;
  const CString& key = parts[0];
  if (key == "UNREAD") {
    m_bUnread = parts[1] == "Y";
  } else if (key == "DAYS OLD") {
    int days = 0;
    if (ReadNumberField(parts[1], &days)) m_nDaysOld = days;  // a number past an int keeps the default
  } else if (key == "EMAIL ADDRESSES") {
    m_EmailAddresses.RemoveAll();
    for (INT_PTR i = 1; i < parts.GetSize(); ++i) m_EmailAddresses.Add(parts[i]);
  } else {
    return FALSE;
  }
  return TRUE;
}

BOOL CClerkAssocFile::AddRuleFromRecord(const CString& hex, int version, CString* problem) {
  CBinaryValue record;
  record.FromHex(hex);
  int at = 0;
  LONG ownAge = 0, amount = 0, olderRecord1 = 0, olderRecord2 = 0, unused = 0;
  CString displayName, address, addressType, unusedText, folderText, folderEntryID;
  // Each reader leaves the offset at the end once one field does not fit, so the rest fail too.
  BOOL complete = record.ReadLongAt(&ownAge, &at) && record.ReadLongAt(&amount, &at) &&
                  record.ReadStringAt(&displayName, &at) && record.ReadStringAt(&address, &at) &&
                  record.ReadStringAt(&addressType, &at) && record.ReadStringAt(&unusedText, &at);
  if (complete && version >= 4)
    complete = record.ReadLongAt(&olderRecord1, &at) && record.ReadLongAt(&olderRecord2, &at);
  if (complete && version >= 5) complete = record.ReadLongAt(&unused, &at);
  if (complete && version >= 6)
    complete = record.ReadStringAt(&folderText, &at) && record.ReadStringAt(&folderEntryID, &at);
  if (!complete) {
    *problem = "ends before its last field";
    return FALSE;
  }
  // The rules file holds no negative number (its reader takes no sign): such a rule would be
  // saved as another rule, or as one that no longer reads.
  if (ownAge < 0 || amount < 0) {
    *problem = "holds a negative number";
    return FALSE;
  }

  CKLVRule& rule = m_Rules[m_Rules.Add(CKLVRule())];
  rule.m_nAgeUnit = ownAge;
  rule.m_nAmount = amount;
  rule.m_MailUser.m_strDisplayName = displayName;
  rule.m_MailUser.m_strEmailAddress = address;
  rule.m_MailUser.m_strAddressType = addressType;
  rule.m_nOlderRecord1 = olderRecord1;
  rule.m_nOlderRecord2 = olderRecord2;
  rule.m_strTargetFolderText = folderText;
  rule.m_TargetFolder.m_EntryID.FromHex(folderEntryID);
  return TRUE;
}

BOOL CClerkAssocFile::Load(CMapiSession* session, CString name) {
  const CString path =
      CRegistryKey::GetAppPath("Kelvanta") + name + (m_bWildcard ? " - ZBWildcardAssoc.dat" : " - ZBAssoc.dat");
  m_Rules.RemoveAll();
  m_UnreadLines.RemoveAll();
  m_Status.ClearText();
  CFileSystem files;
  CStringArray lines;
  if (!files.ReadLines(path, lines, FALSE, 0)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  SetDefaults();
  // The rules file reader's start values; nothing reads them after an older file.
  m_bSuspended = FALSE;
  m_bEmail = TRUE;
  CStringArray leftOut;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CStringArray parts;
    SplitString(lines[i], "%$%", parts);
    if (parts.GetSize() < 2 || ReadClerkKey(parts)) continue;
    const CString& key = parts[0];
    const CString& value = parts[1];
    CString lineNumber;
    lineNumber.Format("%d", int(i + 1));
    int version = 0;
    if (key == "RULEZB") {
      version = 3;
    } else if (key == "RULEZB4" || key == "RULEZB5" || key == "RULEZB6") {
      version = key[6] - '0';
    } else if (key == "SUSPEND") {
      m_bSuspended = value == "Y";
    } else if (key == "E-MAIL") {
      m_bEmail = value == "Y";
    } else if (key == "RULE " && AddRuleFromString(session, "ZB", value) == NULL) {
      leftOut.Add("The rule on line " + lineNumber + " of the file '" + path + "' could not be read and was left out.");
    }
    CString problem;
    if (version != 0 && !value.IsEmpty() && !AddRuleFromRecord(value, version, &problem))
      leftOut.Add("The rule record on line " + lineNumber + " of the file '" + path + "' " + problem +
                  " and was left out.");
  }
  // AddRuleFromString leaves a failing rule's text in the status; the list of what was left
  // out replaces it.
  m_Status.SetText(JoinStrings(leftOut, "\n"));
  return TRUE;
}
