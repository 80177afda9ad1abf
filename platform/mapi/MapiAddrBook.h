// The stand-in's IAddrBook over a profile's address book (platform/mapi/AddressBook.h).
// Internal to platform/mapi.
#pragma once

#include <memory>
#include <string>

#include "platform/mapi/AddressBook.h"
#include "platform/mapi/MapiObjects.h"

namespace platform {

// Answers the address book calls of a MAPI session from one shared database and hands out the
// objects for its containers, lists and users. Callers get entry IDs from GetDefaultDir, GetPAB,
// CreateOneOff or a table and pass them to OpenEntry; recipient lists go through ResolveName or
// the dialog of Address. Containers opened here keep a reference to this object, so it lives until
// the last of them is released.
class AddrBookObj : public IAddrBook, public RefCounted, public ErrorState {
 public:
  AddrBookObj(std::string profile, std::shared_ptr<AddressBookDb> db);
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
  // Succeeds because there is never anything pending: SetProps and DeleteProps refuse every
  // change.
  HRESULT SaveChanges(ULONG) override { return S_OK; }
  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues, LPSPropValue* lppPropArray) override;
  HRESULT GetPropList(ULONG, LPSPropTagArray* out) override { return GetPropListFrom({}, out); }
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN* out) override {
    if (out) *out = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray*) override { return MAPI_E_NO_ACCESS; }
  HRESULT DeleteProps(LPSPropTagArray, LPSPropProblemArray*) override { return MAPI_E_NO_ACCESS; }
  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                    LPUNKNOWN* lppUnk) override;
  HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2, ULONG ulFlags,
                          ULONG* lpulResult) override;
  HRESULT CreateOneOff(LPSTR lpszName, LPSTR lpszAdrType, LPSTR lpszAddress, ULONG ulFlags, ULONG* lpcbEntryID,
                       LPENTRYID* lppEntryID) override;
  HRESULT ResolveName(ULONG_PTR ulUIParam, ULONG ulFlags, LPSTR lpszNewEntryTitle, LPADRLIST lpAdrList) override;
  HRESULT Address(ULONG_PTR* lpulUIParam, LPADRPARM lpAdrParms, LPADRLIST* lppAdrList) override;
  HRESULT GetDefaultDir(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) override;
  HRESULT GetPAB(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) override;

  // Opened objects copy this pointer to share the database.
  const std::shared_ptr<AddressBookDb>& Db() const { return db_; }
  // A hierarchy row of a container at `depth`.
  static PropMap ContainerProps(const AbContainer& c, LONG depth);

 private:
  // Common part of GetDefaultDir and GetPAB, which differ only in the container name they pass.
  // The returned ID belongs to the caller.
  HRESULT ContainerId(const char* name, ULONG* cb, LPENTRYID* eid);
  std::string profile_;
  // Shared with every object opened from this book.
  std::shared_ptr<AddressBookDb> db_;
};

// An entry ID that the address book opens (its own entries and one-off addresses).
bool IsAddressBookEntryId(const std::string& eid);

}  // namespace platform
