// MAPI's address book together with a list of chosen mail users: the "Select Recipients"
// dialog, opening a user's directory entry, finding containers by name, the users as an
// address list and back, and the small list operations (copy, compare, names as text, remove).
#pragma once

#include "corelib/CMailUserArray.h"
#include "corelib/CMapiABContainer.h"
#include "corelib/CMapiTable.h"
#include "corelib/CPropArrayList.h"
#include "corelib/CStatusMessage.h"
#include "platform/mapi/MapiCore.h"

class CMapiAddressBook {
 public:
  CMapiAddressBook();
  virtual ~CMapiAddressBook();
  CMapiAddressBook(const CMapiAddressBook&) = delete;
  CMapiAddressBook& operator=(const CMapiAddressBook&) = delete;

  // The interface belongs to its session: it is forgotten here, never released.
  void Attach(IAddrBook* addressBook) { m_pAddrBook = addressBook; }
  void Detach() { m_pAddrBook = NULL; }
  IAddrBook* GetInterface() const { return m_pAddrBook; }

  // Shows "Select Recipients" and makes the chosen entries the users. A cancel is no failure
  // text: *cancelled is set and the result is FALSE. Single mode empties the users first.
  BOOL SelectRecipients(HWND parent, BOOL* cancelled, BOOL single, SRestriction* contentsRestriction,
                        BOOL globalListOnly, CString containerName);
  // The same, offering only the kinds of entry allowed.
  BOOL SelectRecipientsByType(HWND parent, BOOL* cancelled, BOOL single, BOOL mailUsers, BOOL distributionLists,
                              BOOL remoteUsers, CString containerName);
  // Opens the user's directory entry by its entry ID into the user.
  BOOL OpenMailUser(CMailUser* user);
  // The container named exactly so (or its child of childName) among the containers below the
  // root, opened into out. With a hierarchy table given, only reads the hierarchy into it.
  BOOL FindContainer(CString name, CMapiABContainer* out, CString childName = "", CMapiTable* hierarchy = NULL,
                     IABContainer** root = NULL);
  BOOL FindGlobalAddressList(CMapiABContainer* out) { return FindContainer("Global Address List", out); }
  BOOL FindChildContainer(CString name, CString childName, CMapiABContainer* out) {
    return FindContainer(name, out, childName);
  }
  BOOL GetChildContainerNames(CString name, CStringArray& out);

  // One entry per user with display name, e-mail address, address type and recipient type To;
  // free it with MAPIFreeBuffer (the values are chained to the list).
  BOOL BuildAddressList(ADRLIST** out);
  void SetUsersFromAddressList(ADRLIST* list);
  void CopyUsers(const CMapiAddressBook& other, BOOL replace);
  BOOL CompareUsers(const CMapiAddressBook& other) const;
  // "A", "A and B", "A, B and C".
  CString FormatUserNames() const;
  void RemoveUser(CMailUser* user);
  int GetUserCount() const { return int(m_Users.GetSize()); }
  CMailUser* GetUser(int i);
  CMailUser* AddUser();


  CStatusMessage& GetStatus() { return m_Status; }
  CString GetStatusText() const { return m_Status.GetText(); }

  CStatusMessage m_Status;
  IAddrBook* m_pAddrBook = NULL;
  CMailUserArray m_Users;
  CPropArrayList m_Containers;

 private:
  BOOL ReadRootHierarchy(CMapiTable& table, IABContainer** root);
  BOOL RowName(CPropArray& row, CString& name);
  BOOL AddressBookFailure(const CString& text, HRESULT hr);
};
