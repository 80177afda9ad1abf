// MAPI sessions of the stand-in: initialisation, logon by profile, to the mail client's shared
// session or through the profile chooser, and the session's stores, status and entries.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/MapiAddrBook.h"
#include "platform/mapi/MapiObjects.h"
#include "platform/mapi/Notifier.h"
#include "platform/win/MachineRoot.h"

namespace platform {
namespace {

std::atomic<int> g_initialized{0};

class SessionObj : public IMAPISession, public RefCounted, public ErrorState {
 public:
  SessionObj(ProfileInfo profile, bool publisher) : profile_(std::move(profile)), publisher_(publisher) {}
  ~SessionObj() override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    if (publisher_) Profiles::WithdrawSharedSession();
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return QueryAs(static_cast<IMAPISession*>(this), riid, ppv, {&IID_IMAPISession});
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }

  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    return LastError(hResult, ulFlags, lppMAPIError);
  }

  HRESULT GetMsgStoresTable(ULONG, LPMAPITABLE* out) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ZB_FAULT("IMAPISession::GetMsgStoresTable");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    HRESULT hr = Refresh();
    if (FAILED(hr)) return hr;
    std::vector<PropMap> rows;
    for (const auto& s : profile_.stores) {
      PropMap r;
      auto bin = [&](ULONG tag, const std::string& v) { r[PROP_ID(tag)] = Prop::Binary(tag, v); };
      r[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, s.display_name);
      r[PROP_ID(PR_PROVIDER_DISPLAY)] = Prop::String(PR_PROVIDER_DISPLAY, s.provider_display);
      r[PROP_ID(PR_DEFAULT_STORE)] = Prop::Bool(PR_DEFAULT_STORE, s.is_default);
      r[PROP_ID(PR_RESOURCE_FLAGS)] = Prop::Long(PR_RESOURCE_FLAGS, s.is_default ? 1 : 0);
      r[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_STORE);
      bin(PR_PROVIDER_UID, s.uid);
      bin(PR_ENTRYID, StoreEntryIdOf(s));
      bin(PR_INSTANCE_KEY, s.instance_key);
      bin(PR_RECORD_KEY, s.uid);
      bin(PR_SERVICE_UID, s.service_uid);
      rows.push_back(std::move(r));
    }
    *out = new MemoryTable({PR_DISPLAY_NAME, PR_PROVIDER_UID, PR_PROVIDER_DISPLAY, PR_DEFAULT_STORE, PR_ENTRYID,
                            PR_INSTANCE_KEY},
                           std::move(rows));
    return S_OK;
  }

  HRESULT OpenMsgStore(ULONG_PTR, ULONG cb, LPENTRYID eid, LPCIID, ULONG flags, LPMDB* out) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ZB_FAULT("IMAPISession::OpenMsgStore");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    const ProfileStoreInfo* info = nullptr;
    HRESULT hr = FindStore(eid, cb, info);
    if (FAILED(hr)) return hr;
    StoreObj* store = nullptr;
    std::string error;
    hr = OpenProfileStore(*info, (flags & (MDB_WRITE | MAPI_BEST_ACCESS)) != 0, &store, &error);
    if (FAILED(hr)) return Report(hr, "The message store '" + info->display_name + "' could not be opened. " + error);
    *out = store;
    return S_OK;
  }

  HRESULT OpenAddressBook(ULONG_PTR, LPCIID, ULONG, LPADRBOOK* out) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ZB_FAULT("IMAPISession::OpenAddressBook");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    std::string error;
    auto db = AddressBookDb::Open(profile_.name, &error);
    if (!db) return Report(MAPI_E_CALL_FAILED, "The address book of the profile could not be opened. " + error);
    *out = new AddrBookObj(profile_.name, std::move(db));
    return S_OK;
  }

  HRESULT GetStatusTable(ULONG, LPMAPITABLE* out) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ZB_FAULT("IMAPISession::GetStatusTable");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    HRESULT hr = Refresh();
    if (FAILED(hr)) return hr;
    std::vector<PropMap> rows;
    auto add = [&](LONG type, const std::string& name, const std::string& provider) {
      PropMap r;
      r[PROP_ID(PR_RESOURCE_TYPE)] = Prop::Long(PR_RESOURCE_TYPE, type);
      r[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, name);
      r[PROP_ID(PR_PROVIDER_DISPLAY)] = Prop::String(PR_PROVIDER_DISPLAY, provider);
      r[PROP_ID(PR_STATUS_CODE)] = Prop::Long(PR_STATUS_CODE, 1);
      rows.push_back(std::move(r));
    };
    add(MAPI_SUBSYSTEM, profile_.name, "MAPI Subsystem");
    add(MAPI_SPOOLER, "MAPI Spooler", "MAPI Spooler");
    for (const auto& s : profile_.stores) add(MAPI_STORE_PROVIDER, s.display_name, s.provider_display);
    *out = new MemoryTable({PR_RESOURCE_TYPE, PR_DISPLAY_NAME}, std::move(rows));
    return S_OK;
  }

  HRESULT OpenEntry(ULONG cb, LPENTRYID eid, LPCIID, ULONG flags, ULONG* type, LPUNKNOWN* out) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ZB_FAULT("IMAPISession::OpenEntry");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    if (eid && IsAddressBookEntryId(std::string(reinterpret_cast<const char*>(eid), cb))) {
      // People and containers open through the address book.
      LPADRBOOK book = nullptr;
      HRESULT hr = OpenAddressBook(0, nullptr, AB_NO_DIALOG, &book);
      if (FAILED(hr)) return hr;
      hr = book->OpenEntry(cb, eid, nullptr, flags, type, out);
      book->Release();
      return FAILED(hr) ? Report(hr, "The address book has no such entry.") : hr;
    }
    const ProfileStoreInfo* info = nullptr;
    HRESULT hr = FindStore(eid, cb, info);
    if (FAILED(hr)) return hr;
    StoreObj* store = nullptr;
    std::string error;
    if (FAILED(hr = OpenProfileStore(*info, true, &store, &error))) return Report(hr, error);
    hr = store->OpenById(std::string(reinterpret_cast<const char*>(eid), cb), flags, type, out);
    if (FAILED(hr)) {
      LPMAPIERROR err = nullptr;
      store->GetLastError(hr, 0, &err);
      Report(hr, err && err->lpszError ? err->lpszError : "");
      MAPIFreeBuffer(err);
    }
    store->Release();
    return hr;
  }

  HRESULT CompareEntryIDs(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG, ULONG* result) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ZB_FAULT("IMAPISession::CompareEntryIDs");
    if (!result) return MAPI_E_INVALID_PARAMETER;
    auto a = EntryId::Decode(id1, cb1);
    auto b = EntryId::Decode(id2, cb2);
    if (a && b)
      *result = a->store_uid == b->store_uid && a->kind == b->kind && a->key == b->key && a->folder == b->folder;
    else
      *result = cb1 == cb2 && id1 && id2 && std::memcmp(id1, id2, cb1) == 0;
    return S_OK;
  }

  HRESULT QueryIdentity(ULONG* cb, LPENTRYID* eid) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ZB_FAULT("IMAPISession::QueryIdentity");
    if (!cb || !eid) return MAPI_E_INVALID_PARAMETER;
    // The user as a one-off address until an address book names it.
    const std::string id = OneOffEntryId(profile_.user_name, "SMTP", profile_.user_address);
    void* buf = nullptr;
    MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &buf);
    std::memcpy(buf, id.data(), id.size());
    *cb = static_cast<ULONG>(id.size());
    *eid = static_cast<LPENTRYID>(buf);
    return S_OK;
  }

  HRESULT Logoff(ULONG_PTR, ULONG, ULONG) override {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    ZB_FAULT("IMAPISession::Logoff");
    if (publisher_) Profiles::WithdrawSharedSession();
    publisher_ = false;
    return S_OK;
  }

 private:
  static std::string StoreEntryIdOf(const ProfileStoreInfo& s) {
    EntryId e;
    e.store_uid = s.uid;
    e.kind = EntryKind::kStore;
    return e.Encode();
  }

  // Stores added to the profile meanwhile become visible.
  HRESULT Refresh() {
    ProfileInfo fresh;
    if (!Profiles::Load(profile_.name, fresh)) return Report(MAPI_E_INVALID_OBJECT, "The profile no longer exists.");
    profile_ = std::move(fresh);
    return S_OK;
  }

  HRESULT FindStore(LPENTRYID eid, ULONG cb, const ProfileStoreInfo*& out) {
    auto e = EntryId::Decode(eid, cb);
    if (!e) return Report(MAPI_E_INVALID_ENTRYID, "The entry ID is not valid.");
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& s : profile_.stores) {
        if (s.uid == e->store_uid) {
          out = &s;
          return S_OK;
        }
      }
      if (pass == 0 && FAILED(Refresh())) break;
    }
    return Report(MAPI_E_NOT_FOUND, "The entry ID names no message store of this profile.");
  }

  // The session may be called from several threads at once, as the real one may: each call
  // runs whole under the lock, so that no thread reads the profile, the last error or the
  // published flag while another rewrites them.
  std::recursive_mutex lock_;
  ProfileInfo profile_;
  bool publisher_;
};

}  // namespace
}  // namespace platform

using platform::MapiFaults;
using platform::Profiles;

HRESULT MAPIInitialize(LPVOID) {
  if (auto f = MapiFaults::Hit("MAPIInitialize")) return f->hr;
  // The machine-wide switch reaches programs that a test starts as separate processes.
  std::string failure = platform::MachineRoot::Setting("MAPIInitializeFails");
  if (!failure.empty()) return HRESULT(strtoul(failure.c_str(), nullptr, 16));
  ++platform::g_initialized;
  return S_OK;
}

void MAPIUninitialize() {
  if (platform::g_initialized > 0 && --platform::g_initialized == 0) platform::Notifier::Shutdown();
}

HRESULT MAPILogonEx(ULONG_PTR ui, LPSTR profile_name, LPSTR, ULONG flags, LPMAPISESSION* out) {
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (auto f = MapiFaults::Hit("MAPILogonEx")) return f->hr;
  if (platform::g_initialized <= 0) return MAPI_E_NOT_INITIALIZED;
  if (flags & MAPI_UNICODE) return MAPI_E_BAD_CHARWIDTH;
  std::string name = profile_name ? profile_name : "";
  bool publish = false;
  if (name.empty()) {
    if ((flags & MAPI_ALLOW_OTHERS) && !(flags & MAPI_NEW_SESSION)) name = Profiles::SharedSessionProfile();
    if (name.empty() && (flags & MAPI_LOGON_UI)) {
      name = Profiles::Choose(ui);
      if (name.empty()) return MAPI_E_USER_CANCEL;
    }
    if (name.empty() && (flags & MAPI_USE_DEFAULT)) name = Profiles::DefaultProfile();
    if (name.empty()) return MAPI_E_LOGON_FAILED;
  } else {
    // A client that logs on by name and lets others share its session publishes it.
    publish = (flags & MAPI_ALLOW_OTHERS) != 0;
  }
  platform::ProfileInfo info;
  if (!Profiles::Load(name, info)) return MAPI_E_LOGON_FAILED;
  if (publish) Profiles::PublishSharedSession(info.name);
  *out = new platform::SessionObj(std::move(info), publish);
  return S_OK;
}
