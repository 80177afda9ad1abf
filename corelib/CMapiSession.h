// One Extended MAPI logon and what hangs off it: the profile's message stores, the address
// book, the logged-on user, the profile name and its personal folders services. A session may
// also run over the interface of another session object without owning it.
#pragma once

#include "corelib/CBinaryValue.h"
#include "corelib/CMapiAddressBook.h"
#include "corelib/CMapiFolderArray.h"
#include "corelib/CMsgStore.h"
#include "corelib/CPropArrayList.h"
#include "corelib/CStatusMessage.h"

class CMailUser;
class CWnd;

class CMapiSession {
 public:
  CMapiSession();
  virtual ~CMapiSession();
  CMapiSession(const CMapiSession&) = delete;
  CMapiSession& operator=(const CMapiSession&) = delete;

  // Joins the session the running mail client shares; TRUE at once when logged on.
  BOOL LogonShared();
  // A new session of its own on the named profile. An interface held before is released when
  // this object owns it, and only forgotten when it was borrowed.
  BOOL LogonProfile(CString profileName);
  // Lets the user choose the profile; TRUE at once when logged on.
  BOOL LogonInteractive(CWnd* parent);
  // Ends this object's logon: closes and forgets the stores, lets go of the address book,
  // releases the session interface when this object owns it and forgets the cached profile
  // name, so that the next logon follows whatever profile is current then.
  void Logoff();
  // Runs over another session's interface without owning it.
  void Borrow(IMAPISession* session);
  IMAPISession* GetInterface() const { return m_pSession; }
  BOOL OwnsLogon() const { return m_bOwnsLogon; }

  // Reads the stores table into the store list (stores already listed by name stay). With
  // defaultOnly only the default store is taken.
  BOOL EnumStores(BOOL defaultOnly = FALSE);
  int GetStoreCount() const { return m_Stores.GetCount(); }
  // Store i; store objects keep their address for the life of the session.
  CMsgStore* GetStore(int i) const;
  CMsgStore* GetDefaultStore() const;
  CMapiFolder* GetDefaultInbox() const;
  CMapiFolder* GetDefaultDeletedItems() const;
  BOOL OpenStore(CMsgStore* store);
  BOOL LoadAllFolders(BOOL mailOnly);
  CMsgStore* FindStore(const CBinaryValue& storeEntryID, CString* trace);
  CMapiFolder* FindFolderByEntryID(const CBinaryValue& entryID) const;
  CMapiFolder* FindParentFolder(CMapiFolder* folder) const;
  CMsgStore* FindStoreOfFolder(CMapiFolder* folder) const;
  BOOL OpenFolder(CMapiFolder* folder, CString* trace);
  BOOL SwitchFolder(CMapiFolder* folder, CMapiFolder* target);
  BOOL SwitchFolders(CMapiFolderArray& folders, CMapiFolderArray& targets);
  // Closes every store and releases the address book; logon and store objects stay.
  void CloseStores();

  BOOL OpenAddressBook(ULONG_PTR parentWindow);
  BOOL GetCurrentUserID(CBinaryValue& out);
  BOOL GetCurrentUser(CMailUser& user);
  BOOL GetProfileName(CString& out);

  BOOL MapPstStores(CMapStringToString& out);
  BOOL GetPstPath(const CBinaryValue& instanceKey, CString& path);
  BOOL FindPstStoreID(CString pstPath, CBinaryValue& out);
  // Adds a personal folders service for the file to the current profile.
  BOOL AddPstToProfile(CString pstPath, CString displayName);

  CStatusMessage& GetStatus() { return m_Status; }
  CString GetStatusText() const { return m_Status.GetText(); }

  CStatusMessage m_Status;
  IMAPISession* m_pSession = NULL;
  CMapiAddressBook m_AddressBook;
  BOOL m_bOwnsLogon = FALSE;
  // Skips the store named exactly "Public Folders" while set (its initial state).
  BOOL m_bSkipPublicFolders = TRUE;
  CString m_strProfileName;

 private:
  BOOL Logon(ULONG_PTR parentWindow, CString profileName, ULONG flags, const CString& failureText);
  void AddSessionError(HRESULT hr);
  void ReleaseSession();
  void ReleaseAddressBook();
  BOOL ReadServiceUids(IMsgServiceAdmin* services, CStringArray& uids, CString& failure);

  // Owned store objects; a list of pointers so that a store keeps its address when stores
  // are added later (the archive adds its yearly files while the engine holds the default one).
  CPropArrayList m_Stores;
};
