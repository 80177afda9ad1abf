// MAPI's address book together with a list of chosen mail users: the users as an address
// list and back, and the small list operations (copy, compare, names as text, remove).
#pragma once

#include "corelib/CMailUserArray.h"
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
};
