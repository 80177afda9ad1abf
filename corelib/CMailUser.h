// One address-book entry or message recipient: display name, address type, e-mail address,
// entry ID and every other address the user has, with the opened directory entry while its
// properties are read.
#pragma once

#include "corelib/CBinaryValue.h"
#include "corelib/CPropArray.h"

class CMapiSession;

class CMailUser : public CPropArray {
  DECLARE_DYNCREATE(CMailUser)

 public:
  CMailUser();
  CMailUser(CMailUser&& other) noexcept;
  ~CMailUser() override;

  // Releases the held directory entry.
  void Close();
  // Fills the identity from an address-book or address-list row.
  void SetFromRow(CPropArray& row);
  // Reads the held entry's properties (tags NULL: all) and fills the members.
  BOOL ReadProperties(BOOL force, CDWordArray* tags);
  void FillMembers(CPropArray& props);
  BOOL ReadEmailAddress();
  // The Windows account of the directory entry (its associated SID), into account name and
  // domain.
  BOOL GetNTAccount();
  BOOL LookupAccount(const CBinaryValue& sid);
  // Every address known for the user into the first two address maps (see the .cpp).
  void LoadAllAddresses(CMapiSession* session);
  void CopyFrom(const CMailUser& other);
  CString GetSmtpAddress(CMapiSession* session);
  CString GetInternetAddress(CMapiSession* session);

  // The opened directory entry; owned while held.
  IMailUser* m_pMailUser = NULL;
  BOOL m_bDistributionList = FALSE;
  BOOL m_bPropertiesRead = FALSE;
  CString m_strDisplayName;
  CString m_strAddressType;
  CString m_strEmailAddress;
  CBinaryValue m_EntryID;
  CString m_strAccountName;
  CString m_strAccountDomain;
  ULONG m_nDisplayType = 0;
  ULONG m_nObjectType = 0;
  LONG m_nRecipientType = -1;
  CBinaryValue m_AccountSid;
  CMapStringToString m_Addresses;         // address -> type
  CMapStringToString m_UpperAddresses;    // upper-case address -> type
  CMapStringToString m_ExcludedAddresses; // addresses rules leave out
};
