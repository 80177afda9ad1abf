// The address book's MAPI objects: IAddrBook with its "Select Recipients" dialog (answered
// through the desktop driver), containers, mail users, distribution lists and one-off users.
#include "platform/mapi/MapiAddrBook.h"

#include <cstring>

#include "platform/mapi/MapiDialogs.h"
#include "platform/mapi/MapiFaults.h"

namespace platform {
namespace {

// Turns rows of the address database into MAPI objects, tables and recipient lists. OpenEntry is
// the way in: it parses an entry ID into a kind and a row, loads the properties and wraps them in
// a container, list or user object, while an ID that only decodes as a one-off gives a user built
// from the ID or from a matching directory entry. The objects answer property calls from the map
// they were opened with and go back to the shared database for their tables. ResolveName and
// Address read ADRENTRYs through EntryProps and write them through SetEntry, which gives each
// entry its own block.
std::string TextOf(const PropMap& p, ULONG tag) {
  auto it = p.find(PROP_ID(tag));
  return it == p.end() ? "" : it->second.s;
}

// The read-only property side shared by every address-book object.
template <typename Itf>
class AbObject : public Itf, public RefCounted, public ErrorState {
 public:
  // Only the address of the IID is kept, so it must outlive the object; the derived classes pass
  // the global IID constants.
  AbObject(std::shared_ptr<AddressBookDb> db, PropMap props, const IID* iid)
      : db_(std::move(db)), props_(std::move(props)), iid_(iid) {}
  // The cast picks the Itf base. The object has three bases, and a caller must get the pointer
  // whose method table is the interface's.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    return QueryAs(static_cast<Itf*>(this), riid, ppv, {&IID_IMAPIProp, iid_});
  }
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override {
    return LastError(hResult, ulFlags, lppMAPIError);
  }
  HRESULT SaveChanges(ULONG) override { return Report(MAPI_E_NO_ACCESS, "The address book cannot be changed here."); }
  // Containers and lists pass through here too, so a fault set for this name reaches them as well
  // as mail users.
  HRESULT GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* out) override {
    ZB_FAULT("IMailUser::GetProps");
    return GetPropsFrom(props_, tags, count, out);
  }
  HRESULT GetPropList(ULONG, LPSPropTagArray* out) override { return GetPropListFrom(props_, out); }
  // The out pointer is cleared even though the call is refused, so a caller that releases whatever
  // it got does not touch a stale pointer.
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN* out) override {
    if (out) *out = nullptr;
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray* problems) override {
    if (problems) *problems = nullptr;
    return Report(MAPI_E_NO_ACCESS, "The address book cannot be changed here.");
  }
  HRESULT DeleteProps(LPSPropTagArray, LPSPropProblemArray* problems) override {
    if (problems) *problems = nullptr;
    return Report(MAPI_E_NO_ACCESS, "The address book cannot be changed here.");
  }

 protected:
  // Shared ownership: a mail user holds no reference to the address book object and may outlive
  // it, but the database stays open for it.
  std::shared_ptr<AddressBookDb> db_;
  // Filled once at opening; a later change in the database does not show in an object already
  // open.
  PropMap props_;
  const IID* iid_;
};

// One column set for containers and lists alike. PR_ENTRYID is in it so that a row can be handed
// to OpenEntry.
const std::vector<ULONG> kContentsColumns = {PR_DISPLAY_NAME, PR_ENTRYID, PR_ADDRTYPE, PR_EMAIL_ADDRESS,
                                             PR_DISPLAY_TYPE, PR_OBJECT_TYPE, PR_INSTANCE_KEY};

class MailUserObj : public AbObject<IMailUser> {
 public:
  MailUserObj(std::shared_ptr<AddressBookDb> db, PropMap props) : AbObject(std::move(db), std::move(props), &IID_IMailUser) {}
};

// Containers and lists: entries below them open through the address book.
template <typename Itf>
class AbContainerBase : public AbObject<Itf> {
 public:
  // The reference taken here keeps the book alive as long as the container, because OpenEntry
  // forwards to it through a plain pointer. The destructor gives it back.
  AbContainerBase(AddrBookObj* book, PropMap props, const IID* iid)
      : AbObject<Itf>(book->Db(), std::move(props), iid), book_(book) {
    book_->AddRef();
  }
  ~AbContainerBase() override { book_->Release(); }
  // Nothing checks that the entry lies below this container: an ID the book can open opens here
  // too, and an empty ID gives the root, not this container.
  HRESULT OpenEntry(ULONG cb, LPENTRYID eid, LPCIID iid, ULONG flags, ULONG* type, LPUNKNOWN* out) override {
    return book_->OpenEntry(cb, eid, iid, flags, type, out);
  }

 protected:
  AddrBookObj* book_;
};

class ABContainerObj : public AbContainerBase<IABContainer> {
 public:
  ABContainerObj(AddrBookObj* book, int64_t id, PropMap props)
      : AbContainerBase(book, std::move(props), &IID_IABContainer), id_(id) {}
  HRESULT GetContentsTable(ULONG, LPMAPITABLE* out) override {
    ZB_FAULT("IABContainer::GetContentsTable");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    std::vector<PropMap> rows;
    // ID 0 is the root, which holds containers but no entries of its own; it skips the query and
    // returns an empty table with success.
    if (id_ != 0 && FAILED(db_->Entries(id_, rows))) return Report(MAPI_E_DISK_ERROR, "The address book cannot be read.");
    *out = new MemoryTable(kContentsColumns, std::move(rows));
    return S_OK;
  }
  HRESULT GetHierarchyTable(ULONG flags, LPMAPITABLE* out) override {
    ZB_FAULT("IABContainer::GetHierarchyTable");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    std::vector<AbContainer> kids;
    if (FAILED(db_->Containers(id_, (flags & CONVENIENT_DEPTH) != 0, kids)))
      return Report(MAPI_E_DISK_ERROR, "The address book cannot be read.");
    AbContainer self;
    // Stored depths count from the root, while a hierarchy table counts from the container it was
    // asked of. Below a container of depth 1, a child stored with depth 2 is listed with 2 - 1 =
    // 1. The root keeps the stored depths, as does a container whose own row cannot be read.
    const LONG base = id_ && SUCCEEDED(db_->Container(id_, self)) ? self.depth : 0;
    std::vector<PropMap> rows;
    for (const auto& c : kids) rows.push_back(AddrBookObj::ContainerProps(c, c.depth - base));
    *out = new MemoryTable({PR_DISPLAY_NAME, PR_ENTRYID, PR_DEPTH}, std::move(rows));
    return S_OK;
  }

 private:
  // Row of the container in the database, 0 for the root.
  int64_t id_;
};

class DistListObj : public AbContainerBase<IDistList> {
 public:
  DistListObj(AddrBookObj* book, int64_t id, PropMap props)
      : AbContainerBase(book, std::move(props), &IID_IDistList), id_(id) {}
  HRESULT GetContentsTable(ULONG, LPMAPITABLE* out) override {
    ZB_FAULT("IDistList::GetContentsTable");
    if (!out) return MAPI_E_INVALID_PARAMETER;
    *out = nullptr;
    std::vector<PropMap> rows;
    if (FAILED(db_->Members(id_, rows))) return Report(MAPI_E_DISK_ERROR, "The address book cannot be read.");
    *out = new MemoryTable(kContentsColumns, std::move(rows));
    return S_OK;
  }
  // A list has members but no containers below it, so there is no hierarchy to show.
  HRESULT GetHierarchyTable(ULONG, LPMAPITABLE* out) override {
    if (out) *out = nullptr;
    return MAPI_E_NO_SUPPORT;
  }

 private:
  int64_t id_;
};

// An ADRENTRY's values as a property map.
PropMap EntryProps(const ADRENTRY& e) {
  // Values of type PT_ERROR are left out, so a property the caller failed to fetch counts as
  // absent: an entry whose PR_ENTRYID is an error is still resolved by ResolveName. The map is
  // keyed by property ID without the type, so of two values with the same ID the later one wins.
  PropMap m;
  for (ULONG k = 0; k < e.cValues; ++k)
    if (PROP_TYPE(e.rgPropVals[k].ulPropTag) != PT_ERROR) {
      Prop p = FromSPropValue(e.rgPropVals[k]);
      m[p.Id()] = std::move(p);
    }
  return m;
}

// The eight values every rewritten recipient carries, in this order. Other properties of the map
// are dropped, and PR_RECIPIENT_TYPE has to be put in by the caller, since it belongs to the
// message and not to the directory.
const std::vector<ULONG> kResolvedColumns = {PR_DISPLAY_NAME, PR_ADDRTYPE,    PR_EMAIL_ADDRESS, PR_ENTRYID,
                                             PR_RECIPIENT_TYPE, PR_DISPLAY_TYPE, PR_OBJECT_TYPE,  PR_SEARCH_KEY};

// Replaces an ADRENTRY's values by `props` (its own block, freed with the list).
void SetEntry(ADRENTRY& e, const PropMap& props) {
  // The old block goes first, so `props` must not refer into it, and rgPropVals must be null or a
  // block from MAPIAllocateBuffer.
  MAPIFreeBuffer(e.rgPropVals);
  e.rgPropVals = nullptr;
  BuildRow(kResolvedColumns, props, &e.rgPropVals);
  e.cValues = static_cast<ULONG>(kResolvedColumns.size());
}

}  // namespace

AddrBookObj::AddrBookObj(std::string profile, std::shared_ptr<AddressBookDb> db)
    : profile_(std::move(profile)), db_(std::move(db)) {}

HRESULT AddrBookObj::QueryInterface(REFIID riid, void** ppv) {
  return QueryAs(static_cast<IAddrBook*>(this), riid, ppv, {&IID_IMAPIProp, &IID_IAddrBook});
}

HRESULT AddrBookObj::GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) {
  return LastError(hResult, ulFlags, lppMAPIError);
}

// The book itself has one property, its object type; it is built anew on each call.
HRESULT AddrBookObj::GetProps(LPSPropTagArray tags, ULONG, ULONG* count, LPSPropValue* out) {
  PropMap props;
  props[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_ADDRBOOK);
  return GetPropsFrom(props, tags, count, out);
}

// The depth is a parameter and not taken from `c`, because the same container has different depths
// in tables asked of different parents.
PropMap AddrBookObj::ContainerProps(const AbContainer& c, LONG depth) {
  PropMap r;
  const std::string eid = AddressBookDb::EntryIdOf(c.id ? AbKind::kContainer : AbKind::kRoot, c.id);
  r[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, c.name);
  r[PROP_ID(PR_ENTRYID)] = Prop::Binary(PR_ENTRYID, eid);
  // The part of the entry ID after its first 20 bytes serves as the row's key. substr throws on an
  // ID shorter than that, so EntryIdOf must keep giving at least 20 bytes.
  r[PROP_ID(PR_INSTANCE_KEY)] = Prop::Binary(PR_INSTANCE_KEY, eid.substr(20));
  r[PROP_ID(PR_DEPTH)] = Prop::Long(PR_DEPTH, depth);
  r[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_ABCONT);
  return r;
}

// The requested interface and the flags are not read: the entry ID alone decides the kind of
// object, and `type` tells the caller which interface the pointer has. Directory IDs are tried
// before one-off IDs.
HRESULT AddrBookObj::OpenEntry(ULONG cb, LPENTRYID eid, LPCIID, ULONG, ULONG* type, LPUNKNOWN* out) {
  ZB_FAULT("IAddrBook::OpenEntry");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  // No ID means the root container. It is made without asking the database, with no name and depth
  // 0.
  if (cb == 0 || !eid) {
    if (type) *type = MAPI_ABCONT;
    *out = static_cast<IABContainer*>(new ABContainerObj(this, 0, ContainerProps(AbContainer{0, 0, "", 0}, 0)));
    return S_OK;
  }
  const std::string id(reinterpret_cast<const char*>(eid), cb);
  AbKind kind;
  int64_t row = 0;
  if (AddressBookDb::ParseEntryId(id, kind, row)) {
    // The root's own ID takes the path of the empty ID, so both open the same kind of object.
    if (kind == AbKind::kRoot) return OpenEntry(0, nullptr, nullptr, 0, type, out);
    if (kind == AbKind::kContainer) {
      AbContainer c;
      if (FAILED(db_->Container(row, c))) return Report(MAPI_E_NOT_FOUND, "The address book has no such container.");
      if (type) *type = MAPI_ABCONT;
      *out = static_cast<IABContainer*>(new ABContainerObj(this, row, ContainerProps(c, c.depth)));
      return S_OK;
    }
    PropMap props;
    if (FAILED(db_->Entry(kind, row, props))) return Report(MAPI_E_NOT_FOUND, "The address book has no such entry.");
    // Root and container have returned by now; a kind other than a list opens as a mail user.
    if (kind == AbKind::kDistList) {
      if (type) *type = MAPI_DISTLIST;
      *out = static_cast<IDistList*>(new DistListObj(this, row, std::move(props)));
    } else {
      if (type) *type = MAPI_MAILUSER;
      *out = static_cast<IMailUser*>(new MailUserObj(db_, std::move(props)));
    }
    return S_OK;
  }
  std::string name, addrtype, address;
  if (!DecodeOneOff(id, name, addrtype, address))
    return Report(MAPI_E_INVALID_ENTRYID, "The entry ID does not name an entry of the address book.");
  // A one-off address of someone the directory knows opens as the directory's entry.
  std::vector<PropMap> known;
  if (!address.empty() && SUCCEEDED(db_->Find(address, known))) {
    // The first mail user among the matches is taken, even when there are several; lists are
    // passed over. With no mail user found, or a failed search, the entry is built from the
    // one-off ID below.
    for (auto& k : known) {
      if (k[PROP_ID(PR_OBJECT_TYPE)].i != MAPI_MAILUSER) continue;
      if (type) *type = MAPI_MAILUSER;
      *out = static_cast<IMailUser*>(new MailUserObj(db_, std::move(k)));
      return S_OK;
    }
  }
  PropMap props;
  props[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, name);
  props[PROP_ID(PR_ADDRTYPE)] = Prop::String(PR_ADDRTYPE, addrtype);
  props[PROP_ID(PR_EMAIL_ADDRESS)] = Prop::String(PR_EMAIL_ADDRESS, address);
  // The caller's own bytes are kept as the entry ID, so CompareEntryIDs finds the opened user
  // equal to the ID it was opened by.
  props[PROP_ID(PR_ENTRYID)] = Prop::Binary(PR_ENTRYID, id);
  props[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_MAILUSER);
  props[PROP_ID(PR_DISPLAY_TYPE)] = Prop::Long(PR_DISPLAY_TYPE, DT_MAILUSER);
  // A one-off user gets a proxy list of one value made of type and address: type "SMTP" and
  // address X give "SMTP:X". Code that looks for addresses there then works for one-off and
  // directory users alike.
  Prop proxies;
  proxies.tag = PR_EMS_AB_PROXY_ADDRESSES;
  proxies.mv.push_back(addrtype + ":" + address);
  props[PROP_ID(PR_EMS_AB_PROXY_ADDRESSES)] = proxies;
  if (type) *type = MAPI_MAILUSER;
  *out = static_cast<IMailUser*>(new MailUserObj(db_, std::move(props)));
  return S_OK;
}

// IDs are compared byte by byte. A one-off ID and the directory ID of the same person therefore
// differ, and a null ID equals nothing, not even another null.
HRESULT AddrBookObj::CompareEntryIDs(ULONG cb1, LPENTRYID id1, ULONG cb2, LPENTRYID id2, ULONG, ULONG* result) {
  if (!result) return MAPI_E_INVALID_PARAMETER;
  *result = cb1 == cb2 && id1 && id2 && std::memcmp(id1, id2, cb1) == 0;
  return S_OK;
}

HRESULT AddrBookObj::CreateOneOff(LPSTR name, LPSTR type, LPSTR address, ULONG, ULONG* cb, LPENTRYID* eid) {
  if (!cb || !eid || !type || !address) return MAPI_E_INVALID_PARAMETER;
  // Type and address are required, but a missing name is stored as empty text.
  const std::string id = OneOffEntryId(name ? name : "", type, address);
  void* buf = nullptr;
  // The ID is the caller's to free with MAPIFreeBuffer. `cb` and `eid` are written only after the
  // allocation has succeeded.
  if (MAPIAllocateBuffer(static_cast<ULONG>(id.size()), &buf) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
  std::memcpy(buf, id.data(), id.size());
  *cb = static_cast<ULONG>(id.size());
  *eid = static_cast<LPENTRYID>(buf);
  return S_OK;
}

// Each entry is handled on its own, and a failure does not stop the loop; the last failure is
// returned. With an unknown first name, a known second and an ambiguous third, the second is
// filled in and the result is MAPI_E_AMBIGUOUS_RECIP. A repeated call skips the entries that
// already have an ID.
HRESULT AddrBookObj::ResolveName(ULONG_PTR, ULONG flags, LPSTR, LPADRLIST list) {
  ZB_FAULT("IAddrBook::ResolveName");
  if (!list) return MAPI_E_INVALID_PARAMETER;
  HRESULT result = S_OK;
  for (ULONG k = 0; k < list->cEntries; ++k) {
    ADRENTRY& e = list->aEntries[k];
    PropMap have = EntryProps(e);
    if (have.count(PROP_ID(PR_ENTRYID))) continue;  // resolved already
    // The address is searched for before the display name, as the more exact of the two. An entry
    // with neither is not searched and ends as not found.
    std::string text = TextOf(have, PR_EMAIL_ADDRESS);
    if (text.empty()) text = TextOf(have, PR_DISPLAY_NAME);
    std::vector<PropMap> found;
    if (!text.empty()) db_->Find(text, found);
    if (found.size() != 1) {
      // Only an unknown address becomes a one-off; an unknown bare name stays an error, because
      // there is nowhere to send to.
      if (found.empty() && !TextOf(have, PR_EMAIL_ADDRESS).empty()) {
        // An address nobody in the directory has: a one-off entry of it.
        PropMap one = have;
        const std::string type = TextOf(have, PR_ADDRTYPE).empty() ? "SMTP" : TextOf(have, PR_ADDRTYPE);
        one[PROP_ID(PR_ADDRTYPE)] = Prop::String(PR_ADDRTYPE, type);
        // The name must be settled before the ID is made, as OneOffEntryId packs name, type and
        // address together.
        if (TextOf(one, PR_DISPLAY_NAME).empty()) one[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, text);
        one[PROP_ID(PR_ENTRYID)] =
            Prop::Binary(PR_ENTRYID, OneOffEntryId(TextOf(one, PR_DISPLAY_NAME), type, TextOf(one, PR_EMAIL_ADDRESS)));
        one[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_MAILUSER);
        one[PROP_ID(PR_DISPLAY_TYPE)] = Prop::Long(PR_DISPLAY_TYPE, DT_MAILUSER);
        if (!one.count(PROP_ID(PR_RECIPIENT_TYPE))) one[PROP_ID(PR_RECIPIENT_TYPE)] = Prop::Long(PR_RECIPIENT_TYPE, MAPI_TO);
        SetEntry(e, one);
        continue;
      }
      // With this flag an ambiguous entry is left as it was and does not count as a failure, so
      // the caller must look for entries still lacking PR_ENTRYID.
      if (found.size() > 1 && (flags & MAPI_AMBIGUOUS)) continue;
      result = found.empty() ? MAPI_E_NOT_FOUND : MAPI_E_AMBIGUOUS_RECIP;
      Report(result, "'" + text + "' " + (found.empty() ? "is not in the address book." : "names several entries of the address book."));
      continue;
    }
    PropMap resolved = found[0];
    auto rt = have.find(PROP_ID(PR_RECIPIENT_TYPE));
    // SetEntry replaces the whole block, so the To, Cc or Bcc choice of the caller's entry is
    // carried over here; without it the entry becomes a To recipient.
    resolved[PROP_ID(PR_RECIPIENT_TYPE)] = rt != have.end() ? rt->second : Prop::Long(PR_RECIPIENT_TYPE, MAPI_TO);
    SetEntry(e, resolved);
  }
  return result;
}

// On any error or a cancel the caller's list stays as it was. It is freed and replaced only once
// the new list is complete.
HRESULT AddrBookObj::Address(ULONG_PTR* parent, LPADRPARM params, LPADRLIST* list) {
  ZB_FAULT("IAddrBook::Address");
  if (!params || !list) return MAPI_E_INVALID_PARAMETER;
  AddressDialog dialog;
  dialog.caption = params->lpszCaption ? params->lpszCaption : "Address Book";
  dialog.single = (params->ulFlags & ADDRESS_ONE) != 0;
  // When a single entry is picked there is no recipient well, and the incoming list is not shown
  // in the dialog.
  if (!dialog.single) {
    dialog.well_title = params->cDestFields && params->lppszDestTitles && params->lppszDestTitles[0]
                            ? params->lppszDestTitles[0]
                            : "To";
    const ULONG well_type = params->cDestFields && params->lpulDestComps ? params->lpulDestComps[0] : MAPI_TO;
    if (*list)
      for (ULONG k = 0; k < (*list)->cEntries; ++k) dialog.chosen.push_back(EntryProps((*list)->aEntries[k]));
    // The dialog has one well, the first the caller describes, and everything already in the list
    // takes its type: with no types given, a Cc recipient comes back as To.
    for (auto& c : dialog.chosen) c[PROP_ID(PR_RECIPIENT_TYPE)] = Prop::Long(PR_RECIPIENT_TYPE, static_cast<LONG>(well_type));
    dialog.well_type = static_cast<LONG>(well_type);
  }

  // What the dialog offers: the containers the hierarchy restriction lets through, and in
  // them the entries the contents restriction lets through.
  Restriction hier, cont;
  if ((params->lpHierRestriction && FAILED(CopyRestriction(params->lpHierRestriction, hier))) ||
      (params->lpContRestriction && FAILED(CopyRestriction(params->lpContRestriction, cont))))
    return Report(MAPI_E_INVALID_PARAMETER, "The address book restriction is not valid.");
  std::vector<AbContainer> containers;
  // Starts at the root and asks for all levels. A restriction on PR_DEPTH is thus tested against
  // depths counted from the root.
  if (FAILED(db_->Containers(0, true, containers))) return Report(MAPI_E_DISK_ERROR, "The address book cannot be read.");
  for (const auto& c : containers) {
    if (params->lpHierRestriction && !Matches(hier, ContainerProps(c, c.depth))) continue;
    std::vector<PropMap> entries;
    db_->Entries(c.id, entries);
    for (auto& e : entries)
      if (!params->lpContRestriction || Matches(cont, e)) dialog.offered.push_back(std::move(e));
  }

  const HWND owner = parent ? reinterpret_cast<HWND>(*parent) : nullptr;
  if (!RunAddressDialog(owner, dialog)) return MAPI_E_USER_CANCEL;

  // The chosen people replace the list.
  LPADRLIST result = nullptr;
  const size_t n = dialog.chosen.size();
  // Room for one entry is allocated even when nobody was chosen, so the caller gets a list with
  // cEntries 0 and not a null pointer.
  if (MAPIAllocateBuffer(static_cast<ULONG>(CbNewADRLIST(n ? n : 1)), reinterpret_cast<void**>(&result)) != S_OK)
    return MAPI_E_NOT_ENOUGH_MEMORY;
  result->cEntries = static_cast<ULONG>(n);
  for (size_t k = 0; k < n; ++k) {
    result->aEntries[k].ulReserved1 = 0;
    // SetEntry frees what this points to, so it has to be null first.
    result->aEntries[k].rgPropVals = nullptr;
    if (!dialog.chosen[k].count(PROP_ID(PR_RECIPIENT_TYPE)))
      dialog.chosen[k][PROP_ID(PR_RECIPIENT_TYPE)] = Prop::Long(PR_RECIPIENT_TYPE, MAPI_TO);
    SetEntry(result->aEntries[k], dialog.chosen[k]);
  }
  // FreePadrlist accepts null, which covers a caller that came without a list.
  FreePadrlist(*list);
  *list = result;
  return S_OK;
}

HRESULT AddrBookObj::GetDefaultDir(ULONG* cb, LPENTRYID* eid) { return ContainerId(AddressBook::kGlobalAddressList, cb, eid); }

HRESULT AddrBookObj::GetPAB(ULONG* cb, LPENTRYID* eid) { return ContainerId(AddressBook::kContacts, cb, eid); }

// Looks the container up by name on each call and returns its entry ID in a buffer the caller
// frees with MAPIFreeBuffer. The outputs are left alone on failure.
HRESULT AddrBookObj::ContainerId(const char* name, ULONG* cb, LPENTRYID* eid) {
  if (!cb || !eid) return MAPI_E_INVALID_PARAMETER;
  int64_t id = 0;
  if (FAILED(db_->FindContainer(name, id))) return Report(MAPI_E_NOT_FOUND, std::string("The address book has no '") + name + "'.");
  const std::string e = AddressBookDb::EntryIdOf(AbKind::kContainer, id);
  void* buf = nullptr;
  if (MAPIAllocateBuffer(static_cast<ULONG>(e.size()), &buf) != S_OK) return MAPI_E_NOT_ENOUGH_MEMORY;
  std::memcpy(buf, e.data(), e.size());
  *cb = static_cast<ULONG>(e.size());
  *eid = static_cast<LPENTRYID>(buf);
  return S_OK;
}

// Judges the form of the ID only, with no look into the database: an entry that has since been
// removed still gives true, though OpenEntry would fail with MAPI_E_NOT_FOUND.
bool IsAddressBookEntryId(const std::string& eid) {
  AbKind kind;
  int64_t id;
  std::string a, b, c;
  return AddressBookDb::ParseEntryId(eid, kind, id) || DecodeOneOff(eid, a, b, c);
}

}  // namespace platform
