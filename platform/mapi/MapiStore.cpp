// Message stores and folders of the stand-in: properties, hierarchy and contents tables,
// creating and deleting folders, and creating, copying, moving and deleting messages.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/MapiObjects.h"
#include "platform/mapi/Notifier.h"
#include "platform/mapi/StoreTxn.h"

namespace platform {

namespace {

std::vector<std::string> EntryList(LPENTRYLIST list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (ULONG k = 0; k < list->cValues; ++k) out.push_back(BinOf(list->lpbin[k]));
  return out;
}

const std::vector<ULONG> kStoreComputed = {
    PROP_ID(PR_ENTRYID), PROP_ID(PR_STORE_ENTRYID), PROP_ID(PR_RECORD_KEY), PROP_ID(PR_STORE_RECORD_KEY),
    PROP_ID(PR_OBJECT_TYPE), PROP_ID(PR_IPM_SUBTREE_ENTRYID), PROP_ID(PR_IPM_OUTBOX_ENTRYID),
    PROP_ID(PR_IPM_WASTEBASKET_ENTRYID), PROP_ID(PR_IPM_SENTMAIL_ENTRYID), PROP_ID(PR_STORE_SUPPORT_MASK),
    PROP_ID(PR_MDB_PROVIDER), PROP_ID(PR_PROVIDER_UID)};

const std::vector<ULONG> kFolderComputed = {
    PROP_ID(PR_ENTRYID), PROP_ID(PR_PARENT_ENTRYID), PROP_ID(PR_STORE_ENTRYID), PROP_ID(PR_RECORD_KEY),
    PROP_ID(PR_STORE_RECORD_KEY), PROP_ID(PR_INSTANCE_KEY), PROP_ID(PR_OBJECT_TYPE), PROP_ID(PR_CONTENT_COUNT),
    PROP_ID(PR_CONTENT_UNREAD), PROP_ID(PR_SUBFOLDERS), PROP_ID(PR_FOLDER_CHILD_COUNT), PROP_ID(PR_ACCESS_LEVEL),
    PROP_ID(PR_DEPTH), PROP_ID(PR_FOLDER_TYPE)};

}  // namespace

HRESULT OpenProfileStore(const ProfileStoreInfo& info, bool writable, StoreObj** out, std::string* error) {
  *out = nullptr;
  const std::filesystem::path file = Profiles::StoreFile(info.path);
  if (file.empty()) {
    if (error) *error = "The path '" + info.path + "' of the message store is not valid on this machine.";
    return MAPI_E_NOT_FOUND;
  }
  auto db = StoreDb::Open(file, false, info.display_name, error);
  if (!db) return MAPI_E_NOT_FOUND;
  if (db->Uid() != info.uid) {
    if (error) *error = "The message store file '" + info.path + "' holds another store.";
    return MAPI_E_CORRUPT_STORE;
  }
  // Moves to or from this store that a process left unfinished are settled first, and the
  // change log is kept from growing without end.
  db->Recover();
  db->TrimChangeLog(100000);
  *out = new StoreObj(std::move(db), info, writable);
  return S_OK;
}

// ---- Stores ---------------------------------------------------------------------------

StoreObj::StoreObj(std::shared_ptr<StoreDb> db, ProfileStoreInfo info, bool writable)
    : db_(std::move(db)), info_(std::move(info)), writable_(writable) {}

HRESULT StoreObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMAPIProp || riid == IID_IMsgStore) {
    *ppv = static_cast<IMsgStore*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT StoreObj::GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) {
  return LastError(hResult, ulFlags, lppMAPIError);
}

HRESULT StoreObj::SaveChanges(ULONG) {
  ZB_FAULT("IMsgStore::SaveChanges");
  return S_OK;
}

HRESULT StoreObj::GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* out) {
  ZB_FAULT("IMsgStore::GetProps");
  PropMap props;
  HRESULT hr = db_->GetStoreProps(props);
  if (FAILED(hr)) return Report(hr, db_->LastError());
  const std::string eid = db_->StoreEntryId();
  auto bin = [&](ULONG tag, const std::string& v) { props[PROP_ID(tag)] = Prop::Binary(tag, v); };
  bin(PR_ENTRYID, eid);
  bin(PR_STORE_ENTRYID, eid);
  bin(PR_RECORD_KEY, db_->Uid());
  bin(PR_STORE_RECORD_KEY, db_->Uid());
  bin(PR_PROVIDER_UID, db_->Uid());
  bin(PR_IPM_SUBTREE_ENTRYID, db_->FolderEntryId(kIpmSubtree));
  if (int64_t f = db_->DefaultFolder("outbox")) bin(PR_IPM_OUTBOX_ENTRYID, db_->FolderEntryId(f));
  if (int64_t f = db_->DefaultFolder("deleted")) bin(PR_IPM_WASTEBASKET_ENTRYID, db_->FolderEntryId(f));
  if (int64_t f = db_->DefaultFolder("sent")) bin(PR_IPM_SENTMAIL_ENTRYID, db_->FolderEntryId(f));
  props[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_STORE);
  props[PROP_ID(PR_STORE_SUPPORT_MASK)] = Prop::Long(PR_STORE_SUPPORT_MASK, static_cast<LONG>(kSupportMask));
  if (!info_.provider_display.empty() && !props.count(PROP_ID(PR_PROVIDER_DISPLAY)))
    props[PROP_ID(PR_PROVIDER_DISPLAY)] = Prop::String(PR_PROVIDER_DISPLAY, info_.provider_display);
  if (!info_.display_name.empty()) props[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, info_.display_name);
  return GetPropsFrom(props, tags, count, out);
}

HRESULT StoreObj::GetPropList(ULONG flags, LPSPropTagArray* out) {
  ZB_FAULT("IMsgStore::GetPropList");
  ULONG n = 0;
  LPSPropValue values = nullptr;
  HRESULT hr = GetProps(nullptr, flags, &n, &values);
  if (FAILED(hr)) return hr;
  PropMap props;
  for (ULONG k = 0; k < n; ++k) props[PROP_ID(values[k].ulPropTag)].tag = values[k].ulPropTag;
  MAPIFreeBuffer(values);
  return GetPropListFrom(props, out);
}

HRESULT StoreObj::OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN* out) {
  ZB_FAULT("IMsgStore::OpenProperty");
  if (out) *out = nullptr;
  return Report(MAPI_E_NO_SUPPORT, "Store properties cannot be opened as objects.");
}

HRESULT StoreObj::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
  ZB_FAULT("IMsgStore::SetProps");
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The message store was opened read-only.");
  PropMap changes;
  HRESULT hr = ApplySetProps(changes, count, values, kStoreComputed, problems);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = db_->SetStoreProps(changes, {}))) return Report(hr, db_->LastError());
  return S_OK;
}

HRESULT StoreObj::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) {
  ZB_FAULT("IMsgStore::DeleteProps");
  if (problems) *problems = nullptr;
  if (!tags) return MAPI_E_INVALID_PARAMETER;
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The message store was opened read-only.");
  HRESULT hr = db_->SetStoreProps({}, std::vector<ULONG>(tags->aulPropTag, tags->aulPropTag + tags->cValues));
  return FAILED(hr) ? Report(hr, db_->LastError()) : S_OK;
}

HRESULT StoreObj::Advise(ULONG cb, LPENTRYID eid, ULONG mask, LPMAPIADVISESINK sink, ULONG* connection) {
  ZB_FAULT("IMsgStore::Advise");
  if (!sink || !connection || !mask) return MAPI_E_INVALID_PARAMETER;
  int64_t folder = 0;
  if (cb && eid) {
    auto e = db_->Parse(eid, cb);
    if (!e) return Report(MAPI_E_INVALID_ENTRYID, "The entry ID names nothing in this message store.");
    if (e->kind == EntryKind::kFolder) {
      FolderRecord f;
      HRESULT hr = db_->GetFolder(e->folder, f);
      if (FAILED(hr)) return Report(hr, "The folder to watch no longer exists.");
      folder = e->folder;
    } else if (e->kind != EntryKind::kStore) {
      return Report(MAPI_E_NO_SUPPORT, "Only a message store or one of its folders can be watched.");
    }
  }
  *connection = Notifier::Advise(db_, folder, mask, sink);
  std::lock_guard<std::mutex> lock(connections_mu_);
  connections_.push_back(*connection);
  return S_OK;
}

HRESULT StoreObj::Unadvise(ULONG connection) {
  ZB_FAULT("IMsgStore::Unadvise");
  {
    std::lock_guard<std::mutex> lock(connections_mu_);
    auto it = std::find(connections_.begin(), connections_.end(), connection);
    if (it == connections_.end())
      return Report(MAPI_E_NOT_FOUND, "No notification is registered under this connection.");
    connections_.erase(it);
  }
  Notifier::Unadvise(connection);
  return S_OK;
}

StoreObj::~StoreObj() {
  // Registrations end with the store object that made them.
  for (ULONG c : connections_) Notifier::Unadvise(c);
}

HRESULT StoreObj::CompareEntryIDs(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG, ULONG* result) {
  ZB_FAULT("IMsgStore::CompareEntryIDs");
  if (!result) return MAPI_E_INVALID_PARAMETER;
  auto a = EntryId::Decode(id1, cb1);
  auto b = EntryId::Decode(id2, cb2);
  if (!a || !b) {
    *result = cb1 == cb2 && id1 && id2 && std::memcmp(id1, id2, cb1) == 0;
    return S_OK;
  }
  // The variant bytes do not change which object an ID names.
  *result = a->store_uid == b->store_uid && a->kind == b->kind && a->key == b->key &&
            (a->kind != EntryKind::kFolder || a->folder == b->folder);
  return S_OK;
}

HRESULT StoreObj::OpenById(const std::string& eid, ULONG flags, ULONG* type, LPUNKNOWN* out) {
  const bool writable = writable_ && (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
  if (eid.empty()) {
    *out = static_cast<IMAPIFolder*>(new FolderObj(this, kRootFolder, writable));
    if (type) *type = MAPI_FOLDER;
    return S_OK;
  }
  auto e = db_->Parse(eid.data(), eid.size());
  if (!e) return Report(MAPI_E_INVALID_ENTRYID, "The entry ID does not belong to this message store.");
  if (e->kind == EntryKind::kStore) {
    AddRef();
    *out = static_cast<IMsgStore*>(this);
    if (type) *type = MAPI_STORE;
    return S_OK;
  }
  if (e->kind == EntryKind::kFolder) {
    FolderRecord f;
    HRESULT hr = db_->GetFolder(e->folder, f);
    if (hr == MAPI_E_NOT_FOUND) return Report(MAPI_E_NOT_FOUND, "The folder no longer exists.");
    if (FAILED(hr)) return Report(hr, db_->LastError());
    *out = static_cast<IMAPIFolder*>(new FolderObj(this, e->folder, writable));
    if (type) *type = MAPI_FOLDER;
    return S_OK;
  }
  auto rec = std::make_shared<MessageRecord>();
  HRESULT hr = db_->LoadMessageByKey(e->key, *rec);
  if (hr == MAPI_E_NOT_FOUND) return Report(MAPI_E_NOT_FOUND, "The message no longer exists.");
  if (FAILED(hr)) return Report(hr, db_->LastError());
  *out = static_cast<IMessage*>(new MessageObj(this, rec, writable));
  if (type) *type = MAPI_MESSAGE;
  return S_OK;
}

HRESULT StoreObj::OpenEntry(ULONG cb, LPENTRYID eid, LPCIID, ULONG flags, ULONG* type, LPUNKNOWN* out) {
  ZB_FAULT("IMsgStore::OpenEntry");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  return OpenById(eid && cb ? std::string(reinterpret_cast<const char*>(eid), cb) : std::string(), flags, type, out);
}

HRESULT StoreObj::GetReceiveFolder(LPSTR, ULONG flags, ULONG* cb, LPENTRYID* eid, LPSTR* explicit_class) {
  ZB_FAULT("IMsgStore::GetReceiveFolder");
  if (!cb || !eid) return MAPI_E_INVALID_PARAMETER;
  if (flags & MAPI_UNICODE) return MAPI_E_BAD_CHARWIDTH;
  const int64_t inbox = db_->DefaultFolder("inbox");
  if (!inbox) return Report(MAPI_E_NOT_FOUND, "The message store has no receive folder.");
  const std::string id = db_->FolderEntryId(inbox);
  void* buf = nullptr;
  MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &buf);
  std::memcpy(buf, id.data(), id.size());
  *cb = static_cast<ULONG>(id.size());
  *eid = static_cast<LPENTRYID>(buf);
  if (explicit_class) {
    void* cls = nullptr;
    MAPIAllocateBuffer(1, &cls);
    static_cast<char*>(cls)[0] = 0;
    *explicit_class = static_cast<LPSTR>(cls);
  }
  return S_OK;
}

HRESULT StoreObj::StoreLogoff(ULONG*) {
  ZB_FAULT("IMsgStore::StoreLogoff");
  return S_OK;
}

HRESULT StoreObj::FolderProps(int64_t folder, PropMap& out, const SPropTagArray* wanted) {
  // Counting a folder's messages reads the whole folder, so the counts are made only when
  // asked for (a caller reading names and IDs of a large folder must not pay for them).
  auto asked = [wanted](std::initializer_list<ULONG> tags) { return AsksForAny(wanted, tags); };
  FolderRecord f;
  HRESULT hr = db_->GetFolder(folder, f);
  if (FAILED(hr)) return hr;
  out = std::move(f.props);
  // The computed properties too only when asked for: the rules pass reads a name and a parent
  // up the folder chain for every message it moves.
  if (asked({PR_ENTRYID, PR_RECORD_KEY, PR_INSTANCE_KEY})) {
    const std::string eid = db_->FolderEntryId(folder);
    out[PROP_ID(PR_ENTRYID)] = Prop::Binary(PR_ENTRYID, eid);
    out[PROP_ID(PR_RECORD_KEY)] = Prop::Binary(PR_RECORD_KEY, eid);
    out[PROP_ID(PR_INSTANCE_KEY)] = Prop::Binary(PR_INSTANCE_KEY, eid.substr(eid.size() - 8));
  }
  if (asked({PR_PARENT_ENTRYID}))
    out[PROP_ID(PR_PARENT_ENTRYID)] = Prop::Binary(PR_PARENT_ENTRYID, db_->FolderEntryId(f.parent));
  if (asked({PR_STORE_ENTRYID})) out[PROP_ID(PR_STORE_ENTRYID)] = Prop::Binary(PR_STORE_ENTRYID, db_->StoreEntryId());
  if (asked({PR_STORE_RECORD_KEY})) out[PROP_ID(PR_STORE_RECORD_KEY)] = Prop::Binary(PR_STORE_RECORD_KEY, db_->Uid());
  out[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_FOLDER);
  out[PROP_ID(PR_ACCESS_LEVEL)] = Prop::Long(PR_ACCESS_LEVEL, writable_ ? MAPI_MODIFY : 0);
  if (asked({PR_CONTENT_COUNT, PR_CONTENT_UNREAD}) && FAILED(hr = FolderCounts(folder, out))) return hr;
  if (asked({PR_SUBFOLDERS, PR_FOLDER_CHILD_COUNT})) {
    std::vector<FolderRecord> kids;
    if (FAILED(hr = db_->ListChildren(folder, kids))) return hr;
    out[PROP_ID(PR_SUBFOLDERS)] = Prop::Bool(PR_SUBFOLDERS, !kids.empty());
    out[PROP_ID(PR_FOLDER_CHILD_COUNT)] = Prop::Long(PR_FOLDER_CHILD_COUNT, static_cast<LONG>(kids.size()));
  }
  return S_OK;
}

HRESULT StoreObj::FolderCounts(int64_t folder, PropMap& out) {
  int64_t total = 0, unread = 0;
  HRESULT hr = db_->CountMessages(folder, total, unread);
  if (FAILED(hr)) return hr;
  out[PROP_ID(PR_CONTENT_COUNT)] = Prop::Long(PR_CONTENT_COUNT, static_cast<LONG>(total));
  out[PROP_ID(PR_CONTENT_UNREAD)] = Prop::Long(PR_CONTENT_UNREAD, static_cast<LONG>(unread));
  return S_OK;
}

// ---- Folders --------------------------------------------------------------------------

FolderObj::FolderObj(StoreObj* store, int64_t folder, bool writable)
    : store_(store), folder_(folder), writable_(writable) {
  store_->AddRef();
}

FolderObj::~FolderObj() { store_->Release(); }

HRESULT FolderObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMAPIProp || riid == IID_IMAPIContainer || riid == IID_IMAPIFolder) {
    *ppv = static_cast<IMAPIFolder*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT FolderObj::GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) {
  return LastError(hResult, ulFlags, lppMAPIError);
}

HRESULT FolderObj::ReportDb(HRESULT hr, const std::string& what) {
  if (hr == MAPI_E_NOT_FOUND || hr == MAPI_E_OBJECT_DELETED) return Report(hr, what);
  return Report(hr, what + " " + store_->Db()->LastError());
}

HRESULT FolderObj::SaveChanges(ULONG) {
  ZB_FAULT("IMAPIFolder::SaveChanges");
  FolderRecord f;
  HRESULT hr = store_->Db()->GetFolder(folder_, f);
  return FAILED(hr) ? ReportDb(hr == MAPI_E_NOT_FOUND ? MAPI_E_OBJECT_DELETED : hr, "The folder no longer exists.")
                    : S_OK;
}

HRESULT FolderObj::GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* out) {
  ZB_FAULT("IMAPIFolder::GetProps");
  PropMap props;
  HRESULT hr = store_->FolderProps(folder_, props, tags);
  if (FAILED(hr)) return ReportDb(hr == MAPI_E_NOT_FOUND ? MAPI_E_OBJECT_DELETED : hr, "The folder no longer exists.");
  return GetPropsFrom(props, tags, count, out);
}

HRESULT FolderObj::GetPropList(ULONG, LPSPropTagArray* out) {
  ZB_FAULT("IMAPIFolder::GetPropList");
  PropMap props;
  HRESULT hr = store_->FolderProps(folder_, props);
  if (FAILED(hr)) return ReportDb(hr, "The folder could not be read.");
  return GetPropListFrom(props, out);
}

HRESULT FolderObj::OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN* out) {
  ZB_FAULT("IMAPIFolder::OpenProperty");
  if (out) *out = nullptr;
  return Report(MAPI_E_NO_SUPPORT, "Folder properties cannot be opened as objects.");
}

HRESULT FolderObj::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
  ZB_FAULT("IMAPIFolder::SetProps");
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The folder was opened read-only.");
  PropMap changes;
  HRESULT hr = ApplySetProps(changes, count, values, kFolderComputed, problems);
  if (FAILED(hr)) return hr;
  if (FAILED(hr = store_->Db()->SetFolderProps(folder_, changes, {})))
    return ReportDb(hr, hr == MAPI_E_COLLISION ? "A folder of that name already exists." : "The folder could not be changed.");
  return S_OK;
}

HRESULT FolderObj::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) {
  ZB_FAULT("IMAPIFolder::DeleteProps");
  if (problems) *problems = nullptr;
  if (!tags) return MAPI_E_INVALID_PARAMETER;
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The folder was opened read-only.");
  HRESULT hr = store_->Db()->SetFolderProps(folder_, {}, std::vector<ULONG>(tags->aulPropTag, tags->aulPropTag + tags->cValues));
  return FAILED(hr) ? ReportDb(hr, "The folder could not be changed.") : S_OK;
}

HRESULT FolderObj::GetContentsTable(ULONG flags, LPMAPITABLE* out) {
  ZB_FAULT("IMAPIFolder::GetContentsTable");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  FolderRecord f;
  HRESULT hr = store_->Db()->GetFolder(folder_, f);
  if (FAILED(hr)) return ReportDb(hr == MAPI_E_NOT_FOUND ? MAPI_E_OBJECT_DELETED : hr, "The folder no longer exists.");
  if (flags & MAPI_ASSOCIATED) {
    // No folder of the stand-in holds associated (hidden) messages.
    *out = new MemoryTable({PR_ENTRYID, PR_SUBJECT, PR_MESSAGE_CLASS}, {});
    return S_OK;
  }
  *out = new ContentsTable(store_, folder_);
  return S_OK;
}

HRESULT FolderObj::GetHierarchyTable(ULONG flags, LPMAPITABLE* out) {
  ZB_FAULT("IMAPIFolder::GetHierarchyTable");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  std::vector<PropMap> rows;
  std::vector<int64_t> folders;
  // Every property but the counts, which the table reads when asked for.
  static const std::vector<ULONG> kUncounted = [] {
    std::vector<ULONG> tags = {1};
    for (ULONG tag : {PR_ENTRYID, PR_RECORD_KEY, PR_INSTANCE_KEY, PR_PARENT_ENTRYID, PR_STORE_ENTRYID,
                      PR_STORE_RECORD_KEY, PR_SUBFOLDERS, PR_FOLDER_CHILD_COUNT})
      tags.push_back(tag);
    tags[0] = static_cast<ULONG>(tags.size() - 1);
    return tags;
  }();
  const auto* uncounted = reinterpret_cast<const SPropTagArray*>(kUncounted.data());
  // Depth first, each folder followed by its subfolders when the whole tree is asked for.
  std::function<HRESULT(int64_t, LONG)> walk = [&](int64_t parent, LONG depth) -> HRESULT {
    std::vector<FolderRecord> kids;
    HRESULT hr = store_->Db()->ListChildren(parent, kids);
    if (FAILED(hr)) return hr;
    for (const auto& k : kids) {
      PropMap row;
      if (FAILED(hr = store_->FolderProps(k.id, row, uncounted))) return hr;
      row[PROP_ID(PR_DEPTH)] = Prop::Long(PR_DEPTH, depth);
      rows.push_back(std::move(row));
      folders.push_back(k.id);
      if ((flags & CONVENIENT_DEPTH) && FAILED(hr = walk(k.id, depth + 1))) return hr;
    }
    return S_OK;
  };
  FolderRecord self;
  HRESULT hr = store_->Db()->GetFolder(folder_, self);
  if (SUCCEEDED(hr)) hr = walk(folder_, 1);
  if (FAILED(hr)) return ReportDb(hr == MAPI_E_NOT_FOUND ? MAPI_E_OBJECT_DELETED : hr, "The folder could not be read.");
  std::vector<ULONG> columns = {PR_ENTRYID, PR_DISPLAY_NAME, PR_CONTAINER_CLASS, PR_FOLDER_TYPE};
  if (flags & CONVENIENT_DEPTH) columns.push_back(PR_DEPTH);
  *out = new HierarchyTable(store_, std::move(columns), std::move(rows), std::move(folders));
  return S_OK;
}

HRESULT FolderObj::OpenEntry(ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags, ULONG* type, LPUNKNOWN* out) {
  ZB_FAULT("IMAPIFolder::OpenEntry");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (!eid || !cb) {
    *out = static_cast<IMAPIFolder*>(new FolderObj(store_, folder_, writable_));
    if (type) *type = MAPI_FOLDER;
    return S_OK;
  }
  HRESULT hr = store_->OpenById(std::string(reinterpret_cast<const char*>(eid), cb), flags, type, out);
  if (FAILED(hr)) {
    LPMAPIERROR err = nullptr;
    store_->GetLastError(hr, 0, &err);
    Report(hr, err && err->lpszError ? err->lpszError : "");
    MAPIFreeBuffer(err);
  }
  (void)iid;
  return hr;
}

HRESULT FolderObj::CreateMessage(LPCIID, ULONG, LPMESSAGE* out) {
  ZB_FAULT("IMAPIFolder::CreateMessage");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  auto rec = std::make_shared<MessageRecord>();
  rec->folder = folder_;
  rec->recipients_loaded = rec->attachments_loaded = true;
  rec->props[PROP_ID(PR_MESSAGE_FLAGS)] = Prop::Long(PR_MESSAGE_FLAGS, MSGFLAG_READ | MSGFLAG_UNSENT);
  rec->props[PROP_ID(PR_MESSAGE_CLASS)] = Prop::String(PR_MESSAGE_CLASS, "IPM.Note");
  *out = new MessageObj(store_, rec, true);
  return S_OK;
}

HRESULT FolderObj::CopyMessages(LPENTRYLIST list, LPCIID, LPVOID dest, ULONG_PTR, LPMAPIPROGRESS, ULONG flags) {
  ZB_FAULT("IMAPIFolder::CopyMessages");
  if (!list || !dest) return Report(MAPI_E_INVALID_PARAMETER, "No messages or no destination folder were given.");
  auto* target = dynamic_cast<FolderObj*>(static_cast<IMAPIFolder*>(dest));
  if (!target) return Report(MAPI_E_INVALID_PARAMETER, "The destination is not a folder of a message store.");
  const bool move = (flags & MESSAGE_MOVE) != 0;
  const std::vector<std::string> eids = EntryList(list);
  if (eids.empty()) return S_OK;
  auto src = store_->Db();
  auto dst = target->store_->Db();
  HRESULT hr;
  if (src == dst) {
    if (move && target->folder_ == folder_) return S_OK;
    hr = src->MoveCopyWithin(folder_, eids, target->folder_, move);
    return FAILED(hr) ? ReportDb(hr, "The messages could not be " + std::string(move ? "moved." : "copied.")) : S_OK;
  }
  // Another store: the messages are read here and written there.
  std::scoped_lock lock(src->Mutex(), dst->Mutex());
  FolderRecord tf;
  if (FAILED(hr = dst->GetFolder(target->folder_, tf)))
    return ReportDb(hr == MAPI_E_NOT_FOUND ? MAPI_E_OBJECT_DELETED : hr, "The destination folder no longer exists.");
  MapiFaults::Hold("StoreDb::Checked");
  if (move) {
    // Every message ends in exactly one of the two stores, even across a crash or another
    // program moving or deleting some of them meanwhile (a partial completion).
    hr = StoreDb::MoveToStore(src, folder_, eids, dst, target->folder_);
    return FAILED(hr) ? ReportDb(hr, "The messages could not be moved to the destination folder.") : hr;
  }
  std::vector<int64_t> ids;
  std::vector<MessageRecord> msgs;
  {
    StoreTxn snapshot(*src, false);  // the messages as one moment of the source holds them
    if (FAILED(hr = snapshot.Status()) || FAILED(hr = src->ResolveMessages(folder_, eids, ids)) ||
        FAILED(hr = src->ExportMessages(ids, msgs)))
      return ReportDb(hr, "The messages could not be read.");
    snapshot.Commit();  // ignored on purpose: it only ends the read snapshot
  }
  if (FAILED(hr = dst->ImportMessages(target->folder_, msgs))) {
    target->Report(hr, dst->LastError());
    return ReportDb(hr, "The messages could not be written to the destination folder.");
  }
  return S_OK;
}

HRESULT FolderObj::DeleteMessages(LPENTRYLIST list, ULONG_PTR, LPMAPIPROGRESS, ULONG) {
  ZB_FAULT("IMAPIFolder::DeleteMessages");
  if (!list) return MAPI_E_INVALID_PARAMETER;
  auto db = store_->Db();
  std::lock_guard<std::recursive_mutex> lock(db->Mutex());
  std::vector<int64_t> ids;
  // The entry IDs are resolved in the transaction that deletes: a message moved away and back
  // meanwhile has a new entry ID, and the old one names nothing.
  StoreTxn txn(*db);
  HRESULT hr = txn.Status();
  if (SUCCEEDED(hr)) hr = db->ResolveMessages(folder_, EntryList(list), ids);
  if (SUCCEEDED(hr)) MapiFaults::Hold("StoreDb::Checked");
  if (SUCCEEDED(hr)) hr = db->DeleteMessageIds(folder_, ids);
  if (SUCCEEDED(hr)) hr = txn.Commit();
  return FAILED(hr) ? ReportDb(hr, "The messages could not be deleted.") : S_OK;
}

HRESULT FolderObj::CreateFolder(ULONG type, LPSTR name, LPSTR comment, LPCIID, ULONG flags, LPMAPIFOLDER* out) {
  ZB_FAULT("IMAPIFolder::CreateFolder");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (flags & MAPI_UNICODE) return MAPI_E_BAD_CHARWIDTH;
  if (type != FOLDER_GENERIC) return Report(MAPI_E_NO_SUPPORT, "Only generic folders can be created.");
  if (!name || !*name) return Report(MAPI_E_INVALID_PARAMETER, "A folder needs a name.");
  int64_t id = 0;
  HRESULT hr = store_->Db()->CreateFolder(folder_, name, comment ? comment : "", (flags & OPEN_IF_EXISTS) != 0, id);
  if (hr == MAPI_E_COLLISION) return Report(hr, "A folder named '" + std::string(name) + "' already exists.");
  if (FAILED(hr)) return ReportDb(hr, "The folder could not be created.");
  *out = new FolderObj(store_, id, true);
  return S_OK;
}

HRESULT FolderObj::DeleteFolder(ULONG cb, LPENTRYID eid, ULONG_PTR, LPMAPIPROGRESS, ULONG flags) {
  ZB_FAULT("IMAPIFolder::DeleteFolder");
  auto e = store_->Db()->Parse(eid, cb);
  if (!e || e->kind != EntryKind::kFolder) return Report(MAPI_E_INVALID_ENTRYID, "The entry ID does not name a folder.");
  HRESULT hr = store_->Db()->DeleteFolder(folder_, e->folder, flags);
  if (hr == MAPI_E_HAS_MESSAGES) return Report(hr, "The folder holds messages.");
  if (hr == MAPI_E_HAS_FOLDERS) return Report(hr, "The folder holds subfolders.");
  if (hr == MAPI_E_NO_ACCESS) return Report(hr, "A default folder cannot be deleted.");
  return FAILED(hr) ? ReportDb(hr, "The folder could not be deleted.") : S_OK;
}

HRESULT FolderObj::SetReadFlags(LPENTRYLIST list, ULONG_PTR, LPMAPIPROGRESS, ULONG flags) {
  ZB_FAULT("IMAPIFolder::SetReadFlags");
  auto db = store_->Db();
  std::lock_guard<std::recursive_mutex> lock(db->Mutex());
  std::vector<int64_t> ids;
  HRESULT hr = list ? db->ResolveMessages(folder_, EntryList(list), ids) : db->AllMessageIds(folder_, ids);
  if (FAILED(hr)) return ReportDb(hr, "The read state could not be changed.");
  StoreTxn txn(*db);
  hr = txn.Status();
  for (size_t k = 0; SUCCEEDED(hr) && k < ids.size(); ++k) {
    PropMap cur;
    hr = db->ReadMessageColumns(ids[k], {PROP_ID(PR_MESSAGE_FLAGS)}, cur);
    LONG value = cur.count(PROP_ID(PR_MESSAGE_FLAGS)) ? static_cast<LONG>(cur[PROP_ID(PR_MESSAGE_FLAGS)].i) : 0;
    value = (flags & CLEAR_READ_FLAG) ? (value & ~MSGFLAG_READ) : (value | MSGFLAG_READ);
    if (SUCCEEDED(hr)) hr = db->UpdateMessageProp(ids[k], Prop::Long(PR_MESSAGE_FLAGS, value));
  }
  if (FAILED(hr)) return ReportDb(hr, "The read state could not be changed.");
  hr = txn.Commit();
  return FAILED(hr) ? ReportDb(hr, "The read state could not be changed.") : S_OK;
}

HRESULT FolderObj::EmptyFolder(ULONG_PTR, LPMAPIPROGRESS, ULONG) {
  ZB_FAULT("IMAPIFolder::EmptyFolder");
  auto db = store_->Db();
  std::lock_guard<std::recursive_mutex> lock(db->Mutex());
  std::vector<FolderRecord> kids;
  std::vector<int64_t> ids;
  // The subfolders are listed in the transaction that deletes them.
  StoreTxn txn(*db);
  HRESULT hr = txn.Status();
  if (SUCCEEDED(hr)) hr = db->ListChildren(folder_, kids);
  for (size_t k = 0; SUCCEEDED(hr) && k < kids.size(); ++k)
    hr = db->DeleteFolder(folder_, kids[k].id, DEL_FOLDERS | DEL_MESSAGES);
  if (SUCCEEDED(hr)) hr = db->AllMessageIds(folder_, ids);
  if (SUCCEEDED(hr)) hr = db->DeleteMessageIds(folder_, ids);
  if (FAILED(hr)) return ReportDb(hr, "The folder could not be emptied.");
  hr = txn.Commit();
  return FAILED(hr) ? ReportDb(hr, "The folder could not be emptied.") : S_OK;
}

}  // namespace platform
