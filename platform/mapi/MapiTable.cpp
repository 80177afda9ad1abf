// Tables: rows over a snapshot of keys (memory tables, sorted or restricted contents) and the
// live contents table that keeps its place while messages leave the folder.
#include <algorithm>
#include <cstring>

#include "platform/mapi/MapiObjects.h"

namespace platform {

// ---- Snapshot tables ------------------------------------------------------------------

SnapshotTable::SnapshotTable(std::vector<ULONG> default_columns) : columns_(std::move(default_columns)) {}

HRESULT SnapshotTable::QueryInterface(REFIID riid, void** ppv) {
  // The out pointer is cleared before the interface check, so a caller asking for an unsupported
  // interface gets null along with E_NOINTERFACE.
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IMAPITable) {
    *ppv = static_cast<IMAPITable*>(this);
    // The returned pointer carries its own reference, which the caller must release.
    AddRef();
    return S_OK;
  }
  return E_NOINTERFACE;
}

HRESULT SnapshotTable::GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) {
  return LastError(hResult, ulFlags, lppMAPIError);
}

HRESULT SnapshotTable::SetColumns(LPSPropTagArray tags, ULONG) {
  ZB_FAULT("IMAPITable::SetColumns");
  if (!tags || tags->cValues == 0) return Report(MAPI_E_INVALID_PARAMETER, "No columns were given.");
  // The built view stays valid here: it holds keys chosen by restriction and sort, and the columns
  // only shape the rows that MakeRowSet hands out.
  columns_.assign(tags->aulPropTag, tags->aulPropTag + tags->cValues);
  return S_OK;
}

HRESULT SnapshotTable::QueryColumns(ULONG, LPSPropTagArray* out) {
  ZB_FAULT("IMAPITable::QueryColumns");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  void* buf = nullptr;
  // Header and tags share one MAPI buffer, so the caller frees the whole result with a single
  // MAPIFreeBuffer.
  MAPIAllocateBuffer(static_cast<ULONG>(CbNewSPropTagArray(columns_.size())), &buf);
  auto* arr = static_cast<LPSPropTagArray>(buf);
  arr->cValues = static_cast<ULONG>(columns_.size());
  std::copy(columns_.begin(), columns_.end(), arr->aulPropTag);
  *out = arr;
  return S_OK;
}

// Builds view_, the ordered list of row keys, on first use. Restrict and SortTable only clear
// built_, so several setup calls in a row cost one rebuild, and a database error surfaces in the
// first call that needs rows.
HRESULT SnapshotTable::EnsureView() {
  if (built_) return S_OK;
  std::vector<int64_t> keys;
  HRESULT hr = ListKeys(keys);
  if (FAILED(hr)) return hr;
  // With no restriction or sort the keys are taken in ListKeys order and no row is read. Otherwise
  // every listed row has to be fetched, because matching and sorting work on property values.
  if (!Filtered()) {
    view_ = std::move(keys);
  } else {
    std::vector<std::pair<int64_t, PropMap>> rows;
    for (int64_t k : keys) {
      PropMap row;
      hr = FetchRow(k, row);
      if (FAILED(hr)) return hr;
      // S_FALSE from FetchRow means the row disappeared after its key was listed. It is a success
      // code, so the FAILED test above lets it through and it has to be dropped here.
      if (hr == S_FALSE || (has_restriction_ && !Matches(restriction_, row))) continue;
      rows.emplace_back(k, std::move(row));
    }
    // The sort is stable, so rows that compare equal keep the order ListKeys gave them.
    if (!sort_.empty())
      std::stable_sort(rows.begin(), rows.end(),
                       [&](const auto& a, const auto& b) { return SortsBefore(sort_, a.second, b.second); });
    view_.clear();
    for (auto& r : rows) view_.push_back(r.first);
  }
  // Set only once the view is complete; a failure above leaves it false, and the next call tries
  // again.
  built_ = true;
  pos_ = std::min(pos_, view_.size());
  return S_OK;
}

HRESULT SnapshotTable::GetRowCount(ULONG, ULONG* count) {
  ZB_FAULT("IMAPITable::GetRowCount");
  if (!count) return MAPI_E_INVALID_PARAMETER;
  HRESULT hr = EnsureView();
  // Rows may have vanished since the view was built. Purge lets the table drop them first, so the
  // count matches what can still be read.
  if (SUCCEEDED(hr)) hr = Purge();
  if (FAILED(hr)) return hr;
  *count = static_cast<ULONG>(view_.size());
  return S_OK;
}

HRESULT SnapshotTable::SeekRow(BOOKMARK origin, LONG rows, LONG* sought) {
  ZB_FAULT("IMAPITable::SeekRow");
  HRESULT hr = EnsureView();
  if (FAILED(hr)) return hr;
  // -1 marks an unknown bookmark, since valid starting points are never negative.
  int64_t start = origin == BOOKMARK_BEGINNING ? 0 : origin == BOOKMARK_CURRENT ? static_cast<int64_t>(pos_)
                : origin == BOOKMARK_END ? static_cast<int64_t>(view_.size()) : -1;
  if (start < 0) return Report(MAPI_E_INVALID_BOOKMARK, "The bookmark is not valid.");
  // The sum is done in 64 bits, so a large LONG cannot overflow before clamping. With 10 rows and
  // pos_ at 8, a seek of +5 gives target 10 and reports 2 rows sought; a seek of -20 gives target
  // 0 and reports -8.
  const int64_t target = std::clamp<int64_t>(start + rows, 0, static_cast<int64_t>(view_.size()));
  if (sought) *sought = static_cast<LONG>(target - start);
  pos_ = static_cast<size_t>(target);
  return S_OK;
}

HRESULT SnapshotTable::QueryPosition(ULONG* row, ULONG* num, ULONG* den) {
  ZB_FAULT("IMAPITable::QueryPosition");
  HRESULT hr = EnsureView();
  if (FAILED(hr)) return hr;
  // The position is also the numerator of the fraction, with the view size as denominator. Each
  // out pointer may be null.
  if (row) *row = static_cast<ULONG>(pos_);
  if (num) *num = static_cast<ULONG>(pos_);
  if (den) *den = static_cast<ULONG>(view_.size());
  return S_OK;
}

HRESULT SnapshotTable::FindRow(LPSRestriction res, BOOKMARK origin, ULONG flags) {
  ZB_FAULT("IMAPITable::FindRow");
  Restriction r;
  // The restriction is copied into the table's own form before any row is read, so a malformed one
  // fails without moving the position.
  HRESULT hr = CopyRestriction(res, r);
  if (FAILED(hr)) return Report(hr, "The restriction is not valid.");
  if (FAILED(hr = EnsureView())) return hr;
  int64_t start = origin == BOOKMARK_BEGINNING ? 0 : origin == BOOKMARK_CURRENT ? static_cast<int64_t>(pos_)
                : origin == BOOKMARK_END ? static_cast<int64_t>(view_.size()) : -1;
  if (start < 0) return Report(MAPI_E_INVALID_BOOKMARK, "The bookmark is not valid.");
  const bool backward = (flags & DIR_BACKWARD) != 0;
  // Forward, the starting row itself is tested; backward, the search begins one row before it.
  // With 5 rows, searching backward from the end starts at index 4, while searching forward from
  // the end tests nothing and reports not found.
  for (int64_t k = backward ? start - 1 : start; k >= 0 && k < static_cast<int64_t>(view_.size());
       k += backward ? -1 : 1) {
    PropMap row;
    if (FAILED(hr = FetchRow(view_[static_cast<size_t>(k)], row))) return hr;
    // Vanished rows (S_FALSE) are skipped but stay in the view. pos_ moves only on a match, so a
    // failed search leaves the caller's place unchanged.
    if (hr == S_OK && Matches(r, row)) {
      pos_ = static_cast<size_t>(k);
      return S_OK;
    }
  }
  return Report(MAPI_E_NOT_FOUND, "No row matches the restriction.");
}

HRESULT SnapshotTable::Restrict(LPSRestriction res, ULONG) {
  ZB_FAULT("IMAPITable::Restrict");
  // A null restriction removes the current one.
  if (!res) {
    has_restriction_ = false;
  } else {
    Restriction r;
    // Copied into a local first, so an invalid restriction leaves the old one, the view and the
    // position in force.
    HRESULT hr = CopyRestriction(res, r);
    if (FAILED(hr)) return Report(hr, "The restriction is not valid.");
    restriction_ = std::move(r);
    has_restriction_ = true;
  }
  // The old view and position mean nothing under the new restriction, so the next use rebuilds the
  // view and starts at its first row.
  built_ = false;
  pos_ = 0;
  return S_OK;
}

HRESULT SnapshotTable::SortTable(LPSSortOrderSet set, ULONG) {
  ZB_FAULT("IMAPITable::SortTable");
  if (!set) return MAPI_E_INVALID_PARAMETER;
  if (set->cCategories) return Report(MAPI_E_TOO_COMPLEX, "Categorized sorting is not supported.");
  sort_.clear();
  for (ULONG k = 0; k < set->cSorts; ++k) {
    const ULONG order = set->aSort[k].ulOrder;
    if (order != TABLE_SORT_ASCEND && order != TABLE_SORT_DESCEND) return MAPI_E_INVALID_PARAMETER;
    // The order of the keys is their priority: the first entry is handed to SortsBefore first.
    sort_.push_back({set->aSort[k].ulPropTag, order == TABLE_SORT_DESCEND});
  }
  built_ = false;
  pos_ = 0;
  return S_OK;
}

HRESULT SnapshotTable::QuerySortOrder(LPSSortOrderSet* out) {
  ZB_FAULT("IMAPITable::QuerySortOrder");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  void* buf = nullptr;
  // With no sort set, the caller still gets an allocated set, with cSorts 0, and must free it.
  MAPIAllocateBuffer(static_cast<ULONG>(CbNewSSortOrderSet(sort_.size())), &buf);
  auto* set = static_cast<LPSSortOrderSet>(buf);
  set->cSorts = static_cast<ULONG>(sort_.size());
  set->cCategories = set->cExpanded = 0;
  for (size_t k = 0; k < sort_.size(); ++k)
    set->aSort[k] = {sort_[k].tag, static_cast<ULONG>(sort_[k].descending ? TABLE_SORT_DESCEND : TABLE_SORT_ASCEND)};
  *out = set;
  return S_OK;
}

HRESULT SnapshotTable::MakeRowSet(const std::vector<PropMap>& rows, LPSRowSet* out) {
  void* buf = nullptr;
  // Sized for at least one row, so an empty result is still a real SRowSet with cRows 0 rather
  // than a null pointer.
  if (FAILED(MAPIAllocateBuffer(static_cast<ULONG>(CbNewSRowSet(std::max<size_t>(1, rows.size()))), &buf)))
    return MAPI_E_NOT_ENOUGH_MEMORY;
  auto* set = static_cast<LPSRowSet>(buf);
  set->cRows = static_cast<ULONG>(rows.size());
  for (size_t k = 0; k < rows.size(); ++k) {
    set->aRow[k].ulAdrEntryPad = 0;
    // Each row reports the full column count, whatever its PropMap contains, so BuildRow has to
    // fill one entry per column, including those the row lacks.
    set->aRow[k].cValues = static_cast<ULONG>(columns_.size());
    BuildRow(columns_, rows[k], &set->aRow[k].lpProps);
  }
  *out = set;
  return S_OK;
}

HRESULT SnapshotTable::QueryRows(LONG count, ULONG flags, LPSRowSet* out) {
  ZB_FAULT("IMAPITable::QueryRows");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  HRESULT hr = EnsureView();
  if (FAILED(hr)) return hr;
  std::vector<PropMap> rows;
  // Works on a local position, so a failed fetch returns without moving pos_.
  size_t pos = pos_;
  if (count >= 0) {
    while (rows.size() < static_cast<size_t>(count) && pos < view_.size()) {
      PropMap row;
      if (FAILED(hr = FetchRow(view_[pos], row))) return hr;
      if (hr == S_FALSE) {
        // Erasing brings the next key to the same index, so pos stays put and the missing row does
        // not use up count. With view {4, 7, 9}, pos 0, count 2 and row 7 gone, the caller gets
        // rows 4 and 9, the view becomes {4, 9} and pos ends at 2.
        view_.erase(view_.begin() + static_cast<std::ptrdiff_t>(pos));
        continue;
      }
      rows.push_back(std::move(row));
      ++pos;
    }
  } else {
    // A negative count reads backward, nearest row first. It is widened before negation because
    // the smallest LONG has no positive counterpart in 32 bits.
    while (rows.size() < static_cast<size_t>(-static_cast<int64_t>(count)) && pos > 0) {
      PropMap row;
      if (FAILED(hr = FetchRow(view_[pos - 1], row))) return hr;
      if (hr == S_FALSE) {
        view_.erase(view_.begin() + static_cast<std::ptrdiff_t>(pos - 1));
        // The erased key sat below pos, so everything from pos on shifted down by one and pos must
        // follow.
        --pos;
        continue;
      }
      rows.push_back(std::move(row));
      --pos;
    }
  }
  if (!(flags & TBL_NOADVANCE)) pos_ = pos;
  return MakeRowSet(rows, out);
}

// ---- Memory tables --------------------------------------------------------------------

MemoryTable::MemoryTable(std::vector<ULONG> default_columns, std::vector<PropMap> rows)
    : SnapshotTable(std::move(default_columns)), rows_(std::move(rows)) {}

HRESULT MemoryTable::ListKeys(std::vector<int64_t>& keys) {
  // Keys are indexes into rows_, which is what lets FetchRow look rows up directly. It makes no
  // range check, so it must be given keys from this list.
  for (size_t k = 0; k < rows_.size(); ++k) keys.push_back(static_cast<int64_t>(k));
  return S_OK;
}

HRESULT MemoryTable::FetchRow(int64_t key, PropMap& row) {
  row = rows_[static_cast<size_t>(key)];
  return S_OK;
}

// ---- Hierarchy tables -----------------------------------------------------------------

HierarchyTable::HierarchyTable(StoreObj* store, std::vector<ULONG> default_columns, std::vector<PropMap> rows,
                               std::vector<int64_t> folders)
    : MemoryTable(std::move(default_columns), std::move(rows)), store_(store), folders_(std::move(folders)) {
  // The table keeps its store alive until the destructor releases it, as FetchRow calls into the
  // store.
  store_->AddRef();
}

HierarchyTable::~HierarchyTable() { store_->Release(); }

HRESULT HierarchyTable::FetchRow(int64_t key, PropMap& row) {
  HRESULT hr = MemoryTable::FetchRow(key, row);
  // Counts are looked up at each fetch rather than stored in rows_, and only when needed: when a
  // count column is selected, or when a restriction or sort might refer to one. Comparing PROP_ID
  // ignores the property type in the requested tag.
  const bool counted = Filtered() || std::any_of(columns_.begin(), columns_.end(), [](ULONG c) {
                         return PROP_ID(c) == PROP_ID(PR_CONTENT_COUNT) || PROP_ID(c) == PROP_ID(PR_CONTENT_UNREAD);
                       });
  if (FAILED(hr) || !counted) return hr;
  // folders_ runs parallel to rows_, so the same key picks the folder whose counts are added to
  // this row.
  if (FAILED(hr = store_->FolderCounts(folders_[static_cast<size_t>(key)], row)))
    return Report(hr, store_->Db()->LastError());
  return S_OK;
}

// ---- Contents tables ------------------------------------------------------------------

namespace {
// Columns that come from the message's row rather than its stored properties.
bool IsComputedColumn(ULONG id) {
  // This list has to match the tags AddComputed fills in. A tag missing here would be requested
  // from the stored properties as well; one listed here but not filled there would be supplied by
  // neither.
  switch (id) {
    case PROP_ID(PR_ENTRYID): case PROP_ID(PR_PARENT_ENTRYID): case PROP_ID(PR_STORE_ENTRYID):
    case PROP_ID(PR_INSTANCE_KEY): case PROP_ID(PR_RECORD_KEY): case PROP_ID(PR_OBJECT_TYPE):
    case PROP_ID(PR_STORE_SUPPORT_MASK): case PROP_ID(PR_STORE_RECORD_KEY):
      return true;
    default:
      return false;
  }
}
}  // namespace

ContentsTable::ContentsTable(StoreObj* store, int64_t folder)
    : SnapshotTable({PR_ENTRYID, PR_SUBJECT, PR_MESSAGE_DELIVERY_TIME, PR_SENDER_NAME, PR_MESSAGE_FLAGS,
                     PR_MESSAGE_SIZE, PR_INSTANCE_KEY}),
      store_(store),
      db_(store->Db()),
      folder_(folder) {
  store_->AddRef();
}

ContentsTable::~ContentsTable() { store_->Release(); }

void ContentsTable::AddComputed(int64_t ekey, bool all, PropMap& row) {
  // A row read for the caller gets only the computed columns it asked for; one read for a
  // restriction or sort gets them all.
  auto wanted = [&](ULONG tag) {
    return all || std::any_of(columns_.begin(), columns_.end(), [&](ULONG c) { return PROP_ID(c) == PROP_ID(tag); });
  };
  std::string eid = db_->EntryIdOf(EntryKind::kMessage, folder_, ekey);
  // The instance key is the last 8 bytes of the entry ID, the message key. It is the same in the
  // entry ID variant that new mail notifications carry, so a client can match the two.
  if (wanted(PR_INSTANCE_KEY)) row[PROP_ID(PR_INSTANCE_KEY)] = Prop::Binary(PR_INSTANCE_KEY, eid.substr(eid.size() - 8));
  if (wanted(PR_RECORD_KEY)) row[PROP_ID(PR_RECORD_KEY)] = Prop::Binary(PR_RECORD_KEY, eid);
  if (wanted(PR_ENTRYID)) row[PROP_ID(PR_ENTRYID)] = Prop::Binary(PR_ENTRYID, std::move(eid));  // its last use
  if (wanted(PR_PARENT_ENTRYID))
    row[PROP_ID(PR_PARENT_ENTRYID)] = Prop::Binary(PR_PARENT_ENTRYID, db_->FolderEntryId(folder_));
  if (wanted(PR_STORE_ENTRYID)) row[PROP_ID(PR_STORE_ENTRYID)] = Prop::Binary(PR_STORE_ENTRYID, db_->StoreEntryId());
  if (wanted(PR_STORE_RECORD_KEY)) row[PROP_ID(PR_STORE_RECORD_KEY)] = Prop::Binary(PR_STORE_RECORD_KEY, db_->Uid());
  if (wanted(PR_OBJECT_TYPE)) row[PROP_ID(PR_OBJECT_TYPE)] = Prop::Long(PR_OBJECT_TYPE, MAPI_MESSAGE);
  if (wanted(PR_STORE_SUPPORT_MASK))
    row[PROP_ID(PR_STORE_SUPPORT_MASK)] = Prop::Long(PR_STORE_SUPPORT_MASK, static_cast<LONG>(StoreObj::kSupportMask));
}

std::vector<ULONG> ContentsTable::StoredColumnIds() const {
  std::vector<ULONG> ids;
  // The result may be empty, when the caller selected nothing but computed columns.
  for (ULONG c : columns_)
    if (!IsComputedColumn(PROP_ID(c))) ids.push_back(PROP_ID(c));
  return ids;
}

HRESULT ContentsTable::ReadLiveRow(const StoreDb::IdKey& r, bool all, PropMap& out) {
  // The pair holds the message's row id, used to read its properties, and its entry key, used to
  // form its entry ID. With all set, everything is read, because a restriction or sort may name
  // properties outside the selected columns.
  HRESULT hr = all ? db_->ReadAllMessageProps(r.first, out) : db_->ReadMessageColumns(r.first, StoredColumnIds(), out);
  if (FAILED(hr)) return Report(hr, db_->LastError());
  AddComputed(r.second, all, out);
  return S_OK;
}

HRESULT ContentsTable::ListKeys(std::vector<int64_t>& keys) {
  HRESULT hr = db_->AllMessageIds(folder_, keys);
  return FAILED(hr) ? Report(hr, db_->LastError()) : S_OK;
}

HRESULT ContentsTable::FetchRow(int64_t key, PropMap& row) {
  int64_t ekey = 0;
  HRESULT hr = db_->MessageKey(key, folder_, ekey);
  // A message that is no longer in this folder is not an error: S_FALSE tells the snapshot code to
  // skip the row or drop it from the view.
  if (hr == MAPI_E_NOT_FOUND) return S_FALSE;
  if (FAILED(hr)) return Report(hr, db_->LastError());
  return ReadLiveRow({key, ekey}, true, row);
}

// Removes view entries whose messages have left the folder, keeping the sorted order and the
// reader's place. Messages that arrived later are not added; that takes a rebuild. For example,
// with view {7, 3, 9}, pos_ 2 and message 7 gone, the view becomes {3, 9} and pos_ becomes 1,
// still at 9.
HRESULT ContentsTable::Purge() {
  std::vector<int64_t> live;
  HRESULT hr = ListKeys(live);
  if (FAILED(hr)) return hr;
  // binary_search needs sorted input; view_ itself must not be sorted, as its order is the table's
  // row order.
  std::sort(live.begin(), live.end());
  size_t before_pos = 0;
  std::vector<int64_t> kept;
  for (size_t k = 0; k < view_.size(); ++k) {
    if (std::binary_search(live.begin(), live.end(), view_[k])) {
      kept.push_back(view_[k]);
    } else if (k < pos_) {
      ++before_pos;
    }
  }
  pos_ -= before_pos;
  view_ = std::move(kept);
  return S_OK;
}

HRESULT ContentsTable::GetRowCount(ULONG flags, ULONG* count) {
  // Without a restriction or sort no view is kept, and the count comes straight from the database,
  // so new and removed messages show at once.
  if (Filtered()) return SnapshotTable::GetRowCount(flags, count);
  ZB_FAULT("IMAPITable::GetRowCount");
  if (!count) return MAPI_E_INVALID_PARAMETER;
  int64_t total = 0;
  HRESULT hr = db_->FolderMessageCount(folder_, total);
  if (FAILED(hr)) return Report(hr, db_->LastError());
  *count = static_cast<ULONG>(total);
  return S_OK;
}

HRESULT ContentsTable::SeekRow(BOOKMARK origin, LONG rows, LONG* sought) {
  if (Filtered()) return SnapshotTable::SeekRow(origin, rows, sought);
  ZB_FAULT("IMAPITable::SeekRow");
  // The live table's place is a message id, not an index: last_id_ is the last id already passed,
  // so removing messages cannot shift it. 0 stands before the first row and INT64_MAX after the
  // last.
  if (origin == BOOKMARK_BEGINNING) {
    last_id_ = 0;
  } else if (origin == BOOKMARK_END) {
    last_id_ = INT64_MAX;
  } else if (origin != BOOKMARK_CURRENT) {
    return Report(MAPI_E_INVALID_BOOKMARK, "The bookmark is not valid.");
  }
  std::vector<StoreDb::IdKey> passed;
  HRESULT hr = rows >= 0 ? db_->NextMessages(folder_, last_id_, rows, passed)
                         : db_->PrevMessages(folder_, last_id_, -static_cast<int64_t>(rows), passed);
  if (FAILED(hr)) return Report(hr, db_->LastError());
  // Going backward, the place becomes one below the farthest row passed, so that row is read next.
  // With ids 10, 20 and 30 and the place at the end, a seek of -2 passes 30 and 20, sets last_id_
  // to 19, and a forward read begins with 20.
  if (!passed.empty()) last_id_ = rows >= 0 ? passed.back().first : passed.back().first - 1;
  // Fewer rows than asked for are reported when the folder runs out first; the sign gives the
  // direction.
  if (sought) *sought = rows >= 0 ? static_cast<LONG>(passed.size()) : -static_cast<LONG>(passed.size());
  return S_OK;
}

HRESULT ContentsTable::QueryPosition(ULONG* row, ULONG* num, ULONG* den) {
  if (Filtered()) return SnapshotTable::QueryPosition(row, num, den);
  ZB_FAULT("IMAPITable::QueryPosition");
  int64_t before = 0, total = 0;
  HRESULT hr = db_->FolderMessageCount(folder_, total);
  // Only a place inside the folder needs the rows before it counted.
  if (SUCCEEDED(hr) && last_id_ == INT64_MAX) before = total;
  // At 0 nothing precedes the place and before stays 0. Elsewhere the count goes by id, so it
  // holds even if the message with that id is gone.
  if (SUCCEEDED(hr) && last_id_ > 0 && last_id_ < INT64_MAX) hr = db_->CountMessagesUpTo(folder_, last_id_, before);
  if (FAILED(hr)) return Report(hr, db_->LastError());
  if (row) *row = static_cast<ULONG>(before);
  if (num) *num = static_cast<ULONG>(before);
  if (den) *den = static_cast<ULONG>(total);
  return S_OK;
}

HRESULT ContentsTable::FindRow(LPSRestriction res, BOOKMARK origin, ULONG flags) {
  if (Filtered()) return SnapshotTable::FindRow(res, origin, flags);
  ZB_FAULT("IMAPITable::FindRow");
  Restriction r;
  HRESULT hr = CopyRestriction(res, r);
  if (FAILED(hr)) return Report(hr, "The restriction is not valid.");
  int64_t from = origin == BOOKMARK_BEGINNING ? 0 : origin == BOOKMARK_END ? INT64_MAX
               : origin == BOOKMARK_CURRENT ? last_id_ : -1;
  if (from < 0) return Report(MAPI_E_INVALID_BOOKMARK, "The bookmark is not valid.");
  const bool backward = (flags & DIR_BACKWARD) != 0;
  // Reads the folder 100 messages at a time, so a search does not load every id up front. An empty
  // batch means that direction is exhausted; last_id_ has not been touched by then.
  for (;;) {
    std::vector<StoreDb::IdKey> batch;
    hr = backward ? db_->PrevMessages(folder_, from, 100, batch) : db_->NextMessages(folder_, from, 100, batch);
    if (FAILED(hr)) return Report(hr, db_->LastError());
    if (batch.empty()) return Report(MAPI_E_NOT_FOUND, "No row matches the restriction.");
    for (const auto& b : batch) {
      PropMap row;
      if (FAILED(hr = ReadLiveRow(b, true, row))) return hr;
      if (Matches(r, row)) {
        last_id_ = b.first - 1;  // the found row is the next one read
        return S_OK;
      }
    }
    // Continues just beyond the farthest message tested. If a backward batch ends at id 41, the
    // next one starts from 40, so no message is tested twice.
    from = backward ? batch.back().first - 1 : batch.back().first;
  }
}

HRESULT ContentsTable::QueryRows(LONG count, ULONG flags, LPSRowSet* out) {
  if (Filtered()) return SnapshotTable::QueryRows(count, flags, out);
  ZB_FAULT("IMAPITable::QueryRows");
  if (!out) return MAPI_E_INVALID_PARAMETER;
  *out = nullptr;
  std::vector<StoreDb::IdKey> batch;
  std::vector<PropMap> rows;
  // Forward, the batch and its columns come in one statement (one snapshot); backward (or with
  // more columns than one statement takes) message by message in one read transaction.
  HRESULT hr = count >= 0 ? db_->ReadNextRows(folder_, last_id_, count, StoredColumnIds(), batch, rows)
                          : MAPI_E_TOO_COMPLEX;
  // batch and rows are parallel here: the entry key in batch[k] completes the stored columns in
  // rows[k].
  if (SUCCEEDED(hr)) {
    for (size_t k = 0; k < batch.size(); ++k) AddComputed(batch[k].second, false, rows[k]);
  } else if (hr == MAPI_E_TOO_COMPLEX) {
    // Held from Begin to Commit, so another thread using this database object under the same mutex
    // cannot slip its work into the transaction. The mutex is recursive, so calls made inside may
    // lock it again.
    std::lock_guard<std::recursive_mutex> lock(db_->Mutex());
    hr = db_->Begin(false);
    if (SUCCEEDED(hr))
      hr = count >= 0 ? db_->NextMessages(folder_, last_id_, count, batch)
                      : db_->PrevMessages(folder_, last_id_, -static_cast<int64_t>(count), batch);
    // Stops at the first failed read; the error is returned below and no partial row set goes out.
    for (size_t k = 0; SUCCEEDED(hr) && k < batch.size(); ++k) {
      rows.emplace_back();
      hr = ReadLiveRow(batch[k], false, rows.back());
    }
    db_->Commit();  // ignored on purpose: it only ends the read snapshot
  }
  if (FAILED(hr)) return Report(hr, db_->LastError());
  // An empty batch leaves the place alone, as there is no last row to take an id from. After a
  // backward read ending at id 12, last_id_ is 11 and a forward read returns 12 first.
  if (!(flags & TBL_NOADVANCE) && !batch.empty())
    last_id_ = count >= 0 ? batch.back().first : batch.back().first - 1;
  return MakeRowSet(rows, out);
}

}  // namespace platform
