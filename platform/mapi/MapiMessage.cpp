// Messages and attachments of the stand-in: properties held until SaveChanges, recipients,
// attachments by value, OLE and embedded messages, and property streams.
#include <algorithm>
#include <cstring>

#include "platform/mapi/MapiObjects.h"
#include "platform/win/Clock.h"

namespace platform {

namespace {

const std::vector<ULONG> kMessageComputed = {
    PROP_ID(PR_ENTRYID), PROP_ID(PR_PARENT_ENTRYID), PROP_ID(PR_STORE_ENTRYID), PROP_ID(PR_STORE_RECORD_KEY),
    PROP_ID(PR_RECORD_KEY), PROP_ID(PR_INSTANCE_KEY), PROP_ID(PR_OBJECT_TYPE), PROP_ID(PR_STORE_SUPPORT_MASK),
    PROP_ID(PR_ACCESS_LEVEL), PROP_ID(PR_HASATTACH)};

const std::vector<ULONG> kAttachComputed = {PROP_ID(PR_ATTACH_NUM), PROP_ID(PR_OBJECT_TYPE), PROP_ID(PR_RECORD_KEY),
                                            PROP_ID(PR_INSTANCE_KEY)};

int64_t NowFileTime() { return Clock::NowUnixMicros() * 10 + 116444736000000000LL; }

size_t EstimateSize(const PropMap& props) {
  size_t n = 0;
  for (const auto& [id, p] : props) {
    n += 16 + p.s.size();
    for (const auto& e : p.mv) n += e.size() + 4;
  }
  return n;
}

// The OLE storage of an ATTACH_OLE attachment. The stand-in keeps it in PR_ATTACH_DATA_BIN:
// the 16-byte class identifier followed by the storage's name.
class StorageObj : public IStorage, public RefCounted {
 public:
  explicit StorageObj(const std::string& data) : data_(data) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid != IID_IUnknown && riid != IID_IStorage) return E_NOINTERFACE;
    *ppv = static_cast<IStorage*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT Stat(STATSTG* st, DWORD flags) override {
    if (!st) return STG_E_INVALIDPOINTER;
    std::memset(st, 0, sizeof(*st));
    st->type = STGTY_STORAGE;
    if (data_.size() >= 16) std::memcpy(&st->clsid, data_.data(), sizeof(CLSID));
    if (!(flags & STATFLAG_NONAME)) st->pwcsName = CoTaskStrDup(data_.size() > 16 ? data_.c_str() + 16 : "");
    return S_OK;
  }
  HRESULT Commit(DWORD) override { return S_OK; }

 private:
  std::string data_;
};

}  // namespace

// ---- Messages -------------------------------------------------------------------------

MessageObj::MessageObj(StoreObj* store, std::shared_ptr<MessageRecord> rec, bool writable, IUnknown* parent)
    : store_(store), rec_(std::move(rec)), writable_(writable), parent_(parent) {
  store_->AddRef();
  if (parent_) parent_->AddRef();
}

MessageObj::~MessageObj() {
  if (parent_) parent_->Release();
  store_->Release();
}

HRESULT MessageObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMAPIProp || riid == IID_IMessage) {
    *ppv = static_cast<IMessage*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT MessageObj::GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) {
  return LastError(hResult, ulFlags, lppMAPIError);
}

PropMap MessageObj::ComputedProps(const SPropTagArray* wanted) {
  // A caller asking for a few stored properties (a pass reading a message's sender) must not
  // pay for building every entry ID and key.
  auto asked = [wanted](ULONG tag) { return AsksForAny(wanted, {tag}); };
  PropMap props;
  auto db = store_->Db();
  if (!parent_ && rec_->id && (asked(PR_ENTRYID) || asked(PR_RECORD_KEY) || asked(PR_INSTANCE_KEY))) {
    const std::string eid = db->EntryIdOf(EntryKind::kMessage, rec_->folder, rec_->key);
    props[PROP_ID(PR_ENTRYID)] = Prop::Binary(PR_ENTRYID, eid);
    props[PROP_ID(PR_RECORD_KEY)] = Prop::Binary(PR_RECORD_KEY, eid);
    props[PROP_ID(PR_INSTANCE_KEY)] = Prop::Binary(PR_INSTANCE_KEY, eid.substr(eid.size() - 8));
  }
  if (!parent_ && asked(PR_PARENT_ENTRYID))
    props[PROP_ID(PR_PARENT_ENTRYID)] = Prop::Binary(PR_PARENT_ENTRYID, db->FolderEntryId(rec_->folder));
  if (asked(PR_STORE_ENTRYID)) props[PROP_ID(PR_STORE_ENTRYID)] = Prop::Binary(PR_STORE_ENTRYID, db->StoreEntryId());
  if (asked(PR_STORE_RECORD_KEY)) props[PROP_ID(PR_STORE_RECORD_KEY)] = Prop::Binary(PR_STORE_RECORD_KEY, db->Uid());
  if (asked(PR_OBJECT_TYPE)) props[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_MESSAGE);
  if (asked(PR_STORE_SUPPORT_MASK))
    props[PROP_ID(PR_STORE_SUPPORT_MASK)] = Prop::Long(PR_STORE_SUPPORT_MASK, static_cast<LONG>(StoreObj::kSupportMask));
  if (asked(PR_ACCESS_LEVEL)) props[PROP_ID(PR_ACCESS_LEVEL)] = Prop::Long(PR_ACCESS_LEVEL, writable_ ? MAPI_MODIFY : 0);
  if (asked(PR_HASATTACH) && (rec_->attachments_loaded || !rec_->props.count(PROP_ID(PR_HASATTACH))))
    props[PROP_ID(PR_HASATTACH)] = Prop::Bool(PR_HASATTACH, rec_->attachments_loaded && !rec_->attachments.empty());
  if (asked(PR_MESSAGE_SIZE) && !rec_->props.count(PROP_ID(PR_MESSAGE_SIZE)))
    props[PROP_ID(PR_MESSAGE_SIZE)] = Prop::Long(PR_MESSAGE_SIZE, static_cast<LONG>(EstimateSize(rec_->props)));
  return props;
}

PropMap MessageObj::AllProps() {
  PropMap props = rec_->props;
  for (auto& [id, p] : ComputedProps()) props[id] = std::move(p);
  return props;
}

HRESULT MessageObj::EnsureRecipients() {
  HRESULT hr = store_->Db()->LoadRecipients(*rec_);
  return FAILED(hr) ? Report(hr, store_->Db()->LastError()) : S_OK;
}

HRESULT MessageObj::EnsureAttachments() {
  HRESULT hr = store_->Db()->LoadAttachments(*rec_);
  return FAILED(hr) ? Report(hr, store_->Db()->LastError()) : S_OK;
}

HRESULT MessageObj::SaveChanges(ULONG) {
  ZB_FAULT("IMessage::SaveChanges");
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The message was opened read-only.");
  // What the store keeps current by itself.
  LONG flags = rec_->props.count(PROP_ID(PR_MESSAGE_FLAGS)) ? static_cast<LONG>(rec_->props[PROP_ID(PR_MESSAGE_FLAGS)].i) : 0;
  if (rec_->attachments_loaded) {
    const bool has = !rec_->attachments.empty();
    rec_->props[PROP_ID(PR_HASATTACH)] = Prop::Bool(PR_HASATTACH, has);
    flags = has ? (flags | MSGFLAG_HASATTACH) : (flags & ~MSGFLAG_HASATTACH);
    rec_->props[PROP_ID(PR_MESSAGE_FLAGS)] = Prop::Long(PR_MESSAGE_FLAGS, flags);
  }
  if (rec_->recipients_loaded) {
    std::string lists[3];
    for (const auto& r : rec_->recipients) {
      auto type = r.find(PROP_ID(PR_RECIPIENT_TYPE));
      auto name = r.find(PROP_ID(PR_DISPLAY_NAME));
      const LONG t = type == r.end() ? MAPI_TO : static_cast<LONG>(type->second.i);
      if (t < MAPI_TO || t > MAPI_BCC || name == r.end()) continue;
      std::string& l = lists[t - 1];
      if (!l.empty()) l += "; ";
      l += ConvertText(name->second, PT_UNICODE).s;
    }
    rec_->props[PROP_ID(PR_DISPLAY_TO)] = Prop::Unicode(PR_DISPLAY_TO, lists[0]);
    rec_->props[PROP_ID(PR_DISPLAY_CC)] = Prop::Unicode(PR_DISPLAY_CC, lists[1]);
    rec_->props[PROP_ID(PR_DISPLAY_BCC)] = Prop::Unicode(PR_DISPLAY_BCC, lists[2]);
  }
  if (parent_) return S_OK;  // an embedded message is kept by its attachment and message
  const int64_t now = NowFileTime();
  if (!rec_->props.count(PROP_ID(PR_CREATION_TIME)))
    rec_->props[PROP_ID(PR_CREATION_TIME)] = Prop::Time(PR_CREATION_TIME, now);
  rec_->props[PROP_ID(PR_LAST_MODIFICATION_TIME)] = Prop::Time(PR_LAST_MODIFICATION_TIME, now);
  if (!size_set_) {
    size_t size = EstimateSize(rec_->props);
    for (const auto& a : rec_->attachments) size += EstimateSize(a.props);
    rec_->props[PROP_ID(PR_MESSAGE_SIZE)] = Prop::Long(PR_MESSAGE_SIZE, static_cast<LONG>(size));
  }
  HRESULT hr = store_->Db()->SaveMessage(*rec_);
  if (hr == MAPI_E_OBJECT_DELETED) return Report(hr, "The message or its folder no longer exists.");
  return FAILED(hr) ? Report(hr, store_->Db()->LastError()) : S_OK;
}

HRESULT MessageObj::GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* out) {
  ZB_FAULT("IMessage::GetProps");
  // The stored properties are read where they are, with the computed ones over them.
  const PropMap computed = ComputedProps(tags);
  return GetPropsFrom(rec_->props, tags, count, out, &computed);
}

HRESULT MessageObj::GetPropList(ULONG, LPSPropTagArray* out) {
  ZB_FAULT("IMessage::GetPropList");
  return GetPropListFrom(AllProps(), out);
}

HRESULT MessageObj::OpenProperty(ULONG tag, LPCIID iid, ULONG, ULONG flags, LPUNKNOWN* out) {
  ZB_FAULT("IMessage::OpenProperty");
  if (!out || !iid) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (*iid != IID_IStream) return Report(MAPI_E_INTERFACE_NOT_SUPPORTED, "The property can only be opened as a stream.");
  const ULONG type = PROP_TYPE(tag);
  if (type != PT_BINARY && type != PT_STRING8 && type != PT_UNICODE)
    return Report(MAPI_E_NO_SUPPORT, "Only text and binary properties can be opened as streams.");
  const bool modify = (flags & MAPI_MODIFY) != 0;
  if (modify && !writable_) return Report(MAPI_E_NO_ACCESS, "The message was opened read-only.");
  const Prop* have = FindProp(rec_->props, tag);
  if (!have && !(flags & MAPI_CREATE)) return Report(MAPI_E_NOT_FOUND, "The message has no such property.");
  std::string data = (have && !(flags & MAPI_CREATE)) ? ConvertText(*have, type).s : std::string();
  auto rec = rec_;
  *out = new StreamObj(std::move(data), modify, [rec, tag](const std::string& bytes) {
    Prop p;
    p.tag = tag;
    p.s = bytes;
    rec->props[p.Id()] = std::move(p);
    return S_OK;
  });
  return S_OK;
}

HRESULT MessageObj::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
  ZB_FAULT("IMessage::SetProps");
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The message was opened read-only.");
  for (ULONG k = 0; values && k < count; ++k)
    if (PROP_ID(values[k].ulPropTag) == PROP_ID(PR_MESSAGE_SIZE)) size_set_ = true;
  return ApplySetProps(rec_->props, count, values, kMessageComputed, problems);
}

HRESULT MessageObj::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) {
  ZB_FAULT("IMessage::DeleteProps");
  if (problems) *problems = nullptr;
  if (!tags) return MAPI_E_INVALID_PARAMETER;
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The message was opened read-only.");
  for (ULONG k = 0; k < tags->cValues; ++k) rec_->props.erase(PROP_ID(tags->aulPropTag[k]));
  return S_OK;
}

HRESULT MessageObj::GetAttachmentTable(ULONG, LPMAPITABLE* out) {
  ZB_FAULT("IMessage::GetAttachmentTable");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  HRESULT hr = EnsureAttachments();
  if (FAILED(hr)) return hr;
  std::vector<PropMap> rows;
  for (const auto& a : rec_->attachments) rows.push_back(AttachObj::VisibleProps(a, false));
  *out = new MemoryTable({PR_ATTACH_NUM, PR_INSTANCE_KEY, PR_RECORD_KEY, PR_RENDERING_POSITION}, std::move(rows));
  return S_OK;
}

HRESULT MessageObj::OpenAttach(ULONG num, LPCIID, ULONG flags, LPATTACH* out) {
  ZB_FAULT("IMessage::OpenAttach");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  HRESULT hr = EnsureAttachments();
  if (FAILED(hr)) return hr;
  const bool modify = (flags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
  if ((flags & MAPI_MODIFY) && !writable_) return Report(MAPI_E_NO_ACCESS, "The message was opened read-only.");
  for (const auto& a : rec_->attachments) {
    if (a.num == static_cast<LONG>(num)) {
      *out = new AttachObj(this, a, modify && writable_);
      return S_OK;
    }
  }
  return Report(MAPI_E_NOT_FOUND, "The message has no attachment with this number.");
}

HRESULT MessageObj::CreateAttach(LPCIID, ULONG, ULONG* num, LPATTACH* out) {
  ZB_FAULT("IMessage::CreateAttach");
  if (!out || !num) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The message was opened read-only.");
  HRESULT hr = EnsureAttachments();
  if (FAILED(hr)) return hr;
  AttachRecord a;
  a.num = rec_->next_attach++;
  *num = static_cast<ULONG>(a.num);
  *out = new AttachObj(this, std::move(a), true);
  return S_OK;
}

HRESULT MessageObj::DeleteAttach(ULONG num, ULONG_PTR, LPMAPIPROGRESS, ULONG) {
  ZB_FAULT("IMessage::DeleteAttach");
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The message was opened read-only.");
  HRESULT hr = EnsureAttachments();
  if (FAILED(hr)) return hr;
  auto& list = rec_->attachments;
  auto it = std::find_if(list.begin(), list.end(), [&](const AttachRecord& a) { return a.num == static_cast<LONG>(num); });
  if (it == list.end()) return Report(MAPI_E_NOT_FOUND, "The message has no attachment with this number.");
  list.erase(it);
  return S_OK;
}

void MessageObj::PutAttachment(const AttachRecord& a) {
  auto& list = rec_->attachments;
  auto it = std::find_if(list.begin(), list.end(), [&](const AttachRecord& x) { return x.num == a.num; });
  if (it == list.end())
    list.push_back(a);
  else
    *it = a;
}

HRESULT MessageObj::GetRecipientTable(ULONG, LPMAPITABLE* out) {
  ZB_FAULT("IMessage::GetRecipientTable");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  HRESULT hr = EnsureRecipients();
  if (FAILED(hr)) return hr;
  std::vector<PropMap> rows = rec_->recipients;
  for (auto& r : rows) {
    auto rowid = r.find(PROP_ID(PR_ROWID));
    std::string key;
    PutU32(key, rowid == r.end() ? 0 : static_cast<uint32_t>(rowid->second.i));
    r[PROP_ID(PR_INSTANCE_KEY)] = Prop::Binary(PR_INSTANCE_KEY, key);
  }
  *out = new MemoryTable({PR_DISPLAY_NAME, PR_ADDRTYPE, PR_EMAIL_ADDRESS, PR_ENTRYID, PR_RECIPIENT_TYPE, PR_ROWID},
                         std::move(rows));
  return S_OK;
}

HRESULT MessageObj::ModifyRecipients(ULONG flags, LPADRLIST mods) {
  ZB_FAULT("IMessage::ModifyRecipients");
  if (!mods) return MAPI_E_INVALID_PARAMETER;
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The message was opened read-only.");
  HRESULT hr = EnsureRecipients();
  if (FAILED(hr)) return hr;
  auto& list = rec_->recipients;
  auto find_row = [&](const PropMap& row) {
    auto id = row.find(PROP_ID(PR_ROWID));
    return id == row.end() ? list.end() : std::find_if(list.begin(), list.end(), [&](const PropMap& r) {
      auto rid = r.find(PROP_ID(PR_ROWID));
      return rid != r.end() && rid->second.i == id->second.i;
    });
  };
  std::vector<PropMap> entries;
  for (ULONG k = 0; k < mods->cEntries; ++k) {
    PropMap row;
    const ADRENTRY& e = mods->aEntries[k];
    for (ULONG v = 0; e.rgPropVals && v < e.cValues; ++v) {
      if (PROP_TYPE(e.rgPropVals[v].ulPropTag) == PT_ERROR) continue;
      Prop p = FromSPropValue(e.rgPropVals[v]);
      row[p.Id()] = std::move(p);
    }
    entries.push_back(std::move(row));
  }
  if (flags & MODRECIP_REMOVE) {
    for (const auto& row : entries) {
      auto it = find_row(row);
      if (it == list.end()) return Report(MAPI_E_NOT_FOUND, "No recipient has this row number.");
      list.erase(it);
    }
    return S_OK;
  }
  if (flags & MODRECIP_MODIFY) {
    for (auto& row : entries)
      if (find_row(row) == list.end()) return Report(MAPI_E_NOT_FOUND, "No recipient has this row number.");
  }
  if (!(flags & (MODRECIP_ADD | MODRECIP_MODIFY))) {
    list.clear();
    rec_->next_rowid = 0;
  }
  for (auto& row : entries) {
    if (!row.count(PROP_ID(PR_ENTRYID)) && row.count(PROP_ID(PR_EMAIL_ADDRESS))) {
      auto text = [&](ULONG tag) {
        auto it = row.find(PROP_ID(tag));
        return it == row.end() ? std::string() : it->second.s;
      };
      row[PROP_ID(PR_ENTRYID)] =
          Prop::Binary(PR_ENTRYID, OneOffEntryId(text(PR_DISPLAY_NAME), text(PR_ADDRTYPE), text(PR_EMAIL_ADDRESS)));
    }
    if (flags & MODRECIP_MODIFY) {
      *find_row(row) = row;
      continue;
    }
    row[PROP_ID(PR_ROWID)] = Prop::Long(PR_ROWID, static_cast<LONG>(rec_->next_rowid++));
    list.push_back(std::move(row));
  }
  return S_OK;
}

HRESULT MessageObj::SubmitMessage(ULONG) {
  ZB_FAULT("IMessage::SubmitMessage");
  return Report(MAPI_E_NO_SUPPORT, "This message store does not send mail.");
}

HRESULT MessageObj::SetReadFlag(ULONG flags) {
  ZB_FAULT("IMessage::SetReadFlag");
  LONG value = rec_->props.count(PROP_ID(PR_MESSAGE_FLAGS)) ? static_cast<LONG>(rec_->props[PROP_ID(PR_MESSAGE_FLAGS)].i) : 0;
  value = (flags & CLEAR_READ_FLAG) ? (value & ~MSGFLAG_READ) : (value | MSGFLAG_READ);
  Prop p = Prop::Long(PR_MESSAGE_FLAGS, value);
  rec_->props[p.Id()] = p;
  // The read state of a stored message changes at once, without SaveChanges.
  if (!parent_ && rec_->id) {
    HRESULT hr = store_->Db()->UpdateMessageProp(rec_->id, p);
    if (FAILED(hr)) return Report(hr, store_->Db()->LastError());
  }
  return S_OK;
}

// ---- Attachments ----------------------------------------------------------------------

AttachObj::AttachObj(MessageObj* message, AttachRecord rec, bool writable)
    : message_(message), rec_(std::move(rec)), writable_(writable) {
  message_->AddRef();
}

AttachObj::~AttachObj() { message_->Release(); }

HRESULT AttachObj::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMAPIProp || riid == IID_IAttachment) {
    *ppv = static_cast<IAttach*>(this);
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT AttachObj::GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) {
  return LastError(hResult, ulFlags, lppMAPIError);
}

PropMap AttachObj::VisibleProps(const AttachRecord& a, bool with_data) {
  PropMap props = a.props;
  auto data = props.find(PROP_ID(PR_ATTACH_DATA_BIN));
  if (!with_data && data != props.end()) props.erase(data);
  std::string key;
  PutU32(key, static_cast<uint32_t>(a.num));
  props[PROP_ID(PR_ATTACH_NUM)] = Prop::Long(PR_ATTACH_NUM, a.num);
  props[PROP_ID(PR_INSTANCE_KEY)] = Prop::Binary(PR_INSTANCE_KEY, key);
  props[PROP_ID(PR_RECORD_KEY)] = Prop::Binary(PR_RECORD_KEY, key);
  props[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_ATTACH);
  if (!props.count(PROP_ID(PR_ATTACH_SIZE))) {
    const size_t size = EstimateSize(a.props) + (a.embedded ? EstimateSize(a.embedded->props) : 0);
    props[PROP_ID(PR_ATTACH_SIZE)] = Prop::Long(PR_ATTACH_SIZE, static_cast<LONG>(size));
  }
  if (!props.count(PROP_ID(PR_RENDERING_POSITION))) props[PROP_ID(PR_RENDERING_POSITION)] = Prop::Long(PR_RENDERING_POSITION, -1);
  return props;
}

HRESULT AttachObj::SaveChanges(ULONG) {
  ZB_FAULT("IAttach::SaveChanges");
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The attachment was opened read-only.");
  message_->PutAttachment(rec_);
  return S_OK;
}

HRESULT AttachObj::GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* out) {
  ZB_FAULT("IAttach::GetProps");
  return GetPropsFrom(VisibleProps(rec_, true), tags, count, out);
}

HRESULT AttachObj::GetPropList(ULONG, LPSPropTagArray* out) {
  ZB_FAULT("IAttach::GetPropList");
  return GetPropListFrom(VisibleProps(rec_, true), out);
}

HRESULT AttachObj::SetProps(ULONG count, LPSPropValue values, LPSPropProblemArray* problems) {
  ZB_FAULT("IAttach::SetProps");
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The attachment was opened read-only.");
  return ApplySetProps(rec_.props, count, values, kAttachComputed, problems);
}

HRESULT AttachObj::DeleteProps(LPSPropTagArray tags, LPSPropProblemArray* problems) {
  ZB_FAULT("IAttach::DeleteProps");
  if (problems) *problems = nullptr;
  if (!tags) return MAPI_E_INVALID_PARAMETER;
  if (!writable_) return Report(MAPI_E_NO_ACCESS, "The attachment was opened read-only.");
  for (ULONG k = 0; k < tags->cValues; ++k) rec_.props.erase(PROP_ID(tags->aulPropTag[k]));
  return S_OK;
}

HRESULT AttachObj::OpenProperty(ULONG tag, LPCIID iid, ULONG, ULONG flags, LPUNKNOWN* out) {
  ZB_FAULT("IAttach::OpenProperty");
  if (!out || !iid) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  const bool modify = (flags & MAPI_MODIFY) != 0;
  const bool create = (flags & MAPI_CREATE) != 0;
  if ((modify || create) && !writable_) return Report(MAPI_E_NO_ACCESS, "The attachment was opened read-only.");
  if (PROP_ID(tag) == PROP_ID(PR_ATTACH_DATA_OBJ) && *iid == IID_IMessage) {
    if (!rec_.embedded) {
      if (!create) return Report(MAPI_E_NOT_FOUND, "The attachment holds no message.");
      rec_.embedded = std::make_shared<MessageRecord>();
      rec_.embedded->recipients_loaded = rec_.embedded->attachments_loaded = true;
      rec_.embedded->props[PROP_ID(PR_MESSAGE_CLASS)] = Prop::String(PR_MESSAGE_CLASS, "IPM.Note");
    }
    *out = static_cast<IMessage*>(new MessageObj(message_->Store(), rec_.embedded, modify || create, this));
    return S_OK;
  }
  auto data = rec_.props.find(PROP_ID(PR_ATTACH_DATA_BIN));
  if (PROP_ID(tag) == PROP_ID(PR_ATTACH_DATA_OBJ) && *iid == IID_IStorage) {
    if (data == rec_.props.end()) return Report(MAPI_E_NOT_FOUND, "The attachment holds no OLE object.");
    *out = new StorageObj(data->second.s);
    return S_OK;
  }
  if (*iid != IID_IStream) return Report(MAPI_E_INTERFACE_NOT_SUPPORTED, "The property cannot be opened this way.");
  if (PROP_ID(tag) == PROP_ID(PR_ATTACH_DATA_BIN)) tag = PR_ATTACH_DATA_BIN;
  const ULONG type = PROP_TYPE(tag);
  if (type != PT_BINARY && type != PT_STRING8 && type != PT_UNICODE)
    return Report(MAPI_E_NO_SUPPORT, "Only text and binary properties can be opened as streams.");
  const Prop* have = FindProp(rec_.props, tag);
  if (!have && !create) return Report(MAPI_E_NOT_FOUND, "The attachment has no such property.");
  std::string bytes = (have && !create) ? ConvertText(*have, type).s : std::string();
  *out = new StreamObj(
      std::move(bytes), modify || create,
      [this, tag](const std::string& b) {
        Prop p;
        p.tag = tag;
        p.s = b;
        rec_.props[p.Id()] = std::move(p);
        return S_OK;
      },
      static_cast<IAttach*>(this));
  return S_OK;
}

}  // namespace platform
