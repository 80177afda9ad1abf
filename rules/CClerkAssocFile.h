// Reader of the association files an older version kept per profile in the install folder:
// its clerk settings, and its rules (binary records of versions 3 to 6, or rule strings) as
// rules of the inherited list, for the import to turn into current rules. It writes nothing.
#pragma once

#include "rules/CRuleList.h"

class CMapiSession;

class CClerkAssocFile : public CRuleList {
 public:
  CClerkAssocFile();
  ~CClerkAssocFile() override;

  void SetDefaults();
  // Reads the install folder's name + " - ZBAssoc.dat" (" - ZBWildcardAssoc.dat" with the
  // wildcard flag). FALSE, with the file system's text in the status and an empty list, when
  // the file cannot be read. A damaged rule record is left out and named in the status; the
  // rest of the file is still read and the result is TRUE.
  BOOL Load(CMapiSession* session, CString name);
  // Applies an "UNREAD", "DAYS OLD" or "EMAIL ADDRESSES" line; FALSE for any other key.
  BOOL ReadClerkKey(CStringArray& parts);

  BOOL m_bUnread = FALSE;
  LONG m_nDaysOld = 30;
  // Set by the caller before Load: read the wildcard file.
  BOOL m_bWildcard = FALSE;
  CStringArray m_EmailAddresses;

 private:
  // Appends the rule of one older record; FALSE, adding nothing and with what is wrong in
  // `problem`, when the record ends before the last field of its version or holds a negative
  // age switch or amount.
  BOOL AddRuleFromRecord(const CString& hex, int version, CString* problem);
};
