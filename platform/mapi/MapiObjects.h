// The stand-in's MAPI objects: session, store, folder, message, attachment, table and stream.
// Internal to platform/mapi; callers see only the interfaces of MapiCore.h.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/mapi/MapiCore.h"
#include "platform/mapi/Profiles.h"
#include "platform/mapi/PropValue.h"
#include "platform/mapi/StoreDb.h"

namespace platform {

// The last failure of an object, for GetLastError, and the fault switch check.
class ErrorState {
 public:
  HRESULT Report(HRESULT hr, const std::string& text, const std::string& component = "Zorbel MAPI stand-in");
  // S_OK, or the armed fault's code (its details become the last error).
  HRESULT Fault(const char* method);
  HRESULT LastError(HRESULT hr, ULONG flags, LPMAPIERROR* out);

 private:
  std::string text_;
  std::string component_;
  ULONG low_level_ = 0;
};

#define ZB_FAULT(name)                         \
  do {                                         \
    HRESULT fault_hr_ = Fault(name);           \
    if (fault_hr_ != S_OK) return fault_hr_;   \
  } while (0)

// GetProps over a full property map: all of them for a NULL list, else the listed ones in order.
// The properties of `over`, when given, stand in for those of the same IDs in `props`.
HRESULT GetPropsFrom(const PropMap& props, LPSPropTagArray tags, ULONG* count, LPSPropValue* out,
                     const PropMap* over = nullptr);
HRESULT GetPropListFrom(const PropMap& props, LPSPropTagArray* out);
// Whether a GetProps list asks for any of `tags` (a NULL list asks for all).
bool AsksForAny(const SPropTagArray* wanted, std::initializer_list<ULONG> tags);
// Applies SetProps values to `target`; computed tags (in `computed`) become problems.
HRESULT ApplySetProps(PropMap& target, ULONG count, LPSPropValue values, const std::vector<ULONG>& computed,
                      LPSPropProblemArray* problems);
std::string BinOf(const SBinary& b);

// QueryInterface of an object that is `self` under IID_IUnknown and each of `iids`.
template <typename Itf>
HRESULT QueryAs(Itf* self, REFIID riid, void** ppv, std::initializer_list<const IID*> iids) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  bool known = riid == IID_IUnknown;
  for (const IID* iid : iids) known = known || riid == *iid;
  if (!known) return E_NOINTERFACE;
  *ppv = self;
  self->AddRef();
  return S_OK;
}
// The published one-off entry ID form (flags, the one-off provider UID, version and flags, then
// display name, address type and address, each ended by a zero byte), and its parts.
std::string OneOffEntryId(const std::string& name, const std::string& type, const std::string& address);
bool DecodeOneOff(const std::string& eid, std::string& name, std::string& type, std::string& address);

class StoreObj;
class MessageObj;

// ---- Tables ---------------------------------------------------------------------------

// A table over an ordered list of row keys, read from a source by key. Restriction and sort
// are applied to a snapshot; rows that vanish from the source are dropped when met.
class SnapshotTable : public IMAPITable, public RefCounted, protected ErrorState {
 public:
  explicit SnapshotTable(std::vector<ULONG> default_columns);
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
  HRESULT SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) override;
  HRESULT QueryColumns(ULONG ulFlags, LPSPropTagArray* lpPropTagArray) override;
  HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) override;
  HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override;
  HRESULT QueryPosition(ULONG* lpulRow, ULONG* lpulNumerator, ULONG* lpulDenominator) override;
  HRESULT FindRow(LPSRestriction lpRestriction, BOOKMARK bkOrigin, ULONG ulFlags) override;
  HRESULT Restrict(LPSRestriction lpRestriction, ULONG ulFlags) override;
  HRESULT SortTable(LPSSortOrderSet lpSortCriteria, ULONG ulFlags) override;
  HRESULT QuerySortOrder(LPSSortOrderSet* lppSortCriteria) override;
  HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) override;

 protected:
  // Keys of the source in its own order.
  virtual HRESULT ListKeys(std::vector<int64_t>& keys) = 0;
  // The row of a key (every property); S_FALSE when the row is gone.
  virtual HRESULT FetchRow(int64_t key, PropMap& row) = 0;
  // Drops keys whose rows are gone (cheap sources need nothing).
  virtual HRESULT Purge() { return S_OK; }
  HRESULT EnsureView();
  HRESULT MakeRowSet(const std::vector<PropMap>& rows, LPSRowSet* out);
  bool Filtered() const { return has_restriction_ || !sort_.empty(); }

  std::vector<ULONG> columns_;
  bool has_restriction_ = false;
  Restriction restriction_;
  std::vector<SortKey> sort_;
  std::vector<int64_t> view_;
  size_t pos_ = 0;
  bool built_ = false;
};

// A table whose rows are held in memory (stores, status, hierarchy, recipients, attachments).
class MemoryTable : public SnapshotTable {
 public:
  MemoryTable(std::vector<ULONG> default_columns, std::vector<PropMap> rows);

 protected:
  HRESULT ListKeys(std::vector<int64_t>& keys) override;
  HRESULT FetchRow(int64_t key, PropMap& row) override;

 private:
  std::vector<PropMap> rows_;
};

// A folder's subfolders, read when the table is made, but for their message counts: counting
// reads every message of a folder, so a row gets its counts only when the columns, a
// restriction or a sort ask for them (a caller loading a folder tree must not pay for them).
class HierarchyTable : public MemoryTable {
 public:
  // `folders[k]` is the folder of `rows[k]`.
  HierarchyTable(StoreObj* store, std::vector<ULONG> default_columns, std::vector<PropMap> rows,
                 std::vector<int64_t> folders);
  ~HierarchyTable() override;

 protected:
  HRESULT FetchRow(int64_t key, PropMap& row) override;

 private:
  StoreObj* store_;
  std::vector<int64_t> folders_;
};

// A folder's contents. Unsorted and unrestricted it reads live in row order and keeps its place
// by the last row read, so messages moved out meanwhile never shift it or repeat a row.
class ContentsTable : public SnapshotTable {
 public:
  ContentsTable(StoreObj* store, int64_t folder);
  ~ContentsTable() override;
  HRESULT GetRowCount(ULONG ulFlags, ULONG* lpulCount) override;
  HRESULT SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override;
  HRESULT QueryPosition(ULONG* lpulRow, ULONG* lpulNumerator, ULONG* lpulDenominator) override;
  HRESULT FindRow(LPSRestriction lpRestriction, BOOKMARK bkOrigin, ULONG ulFlags) override;
  HRESULT QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) override;

 protected:
  HRESULT ListKeys(std::vector<int64_t>& keys) override;
  HRESULT FetchRow(int64_t key, PropMap& row) override;
  HRESULT Purge() override;

 private:
  void AddComputed(int64_t ekey, bool all, PropMap& row);
  // The set columns that are stored properties (by property ID).
  std::vector<ULONG> StoredColumnIds() const;
  HRESULT ReadLiveRow(const StoreDb::IdKey& row, bool all, PropMap& out);

  StoreObj* store_;
  std::shared_ptr<StoreDb> db_;
  int64_t folder_;
  int64_t last_id_ = 0;  // live mode: the row before the cursor (0 = the beginning)
};

// ---- Streams --------------------------------------------------------------------------

class StreamObj : public IStream, public RefCounted {
 public:
  using CommitFn = std::function<HRESULT(const std::string&)>;
  // `owner`, when given, is held while the stream lives (the object its commits write into).
  StreamObj(std::string data, bool writable, CommitFn on_commit, IUnknown* owner = nullptr);
  ~StreamObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT Read(void* pv, ULONG cb, ULONG* pcbRead) override;
  HRESULT Write(const void* pv, ULONG cb, ULONG* pcbWritten) override;
  HRESULT Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin, ULARGE_INTEGER* plibNewPosition) override;
  HRESULT SetSize(ULARGE_INTEGER libNewSize) override;
  HRESULT Commit(DWORD grfCommitFlags) override;
  HRESULT Revert() override { return S_OK; }
  HRESULT Stat(STATSTG* pstatstg, DWORD grfStatFlag) override;
  HRESULT Clone(IStream** ppstm) override;

  const std::string& Data() const { return data_; }

 private:
  std::string data_;
  size_t pos_ = 0;
  bool writable_;
  bool dirty_ = false;
  CommitFn on_commit_;
  IUnknown* owner_;
};

// ---- Store, folder, message, attachment ------------------------------------------------

class StoreObj : public IMsgStore, public RefCounted, public ErrorState {
 public:
  StoreObj(std::shared_ptr<StoreDb> db, ProfileStoreInfo info, bool writable);
  ~StoreObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
  HRESULT SaveChanges(ULONG ulFlags) override;
  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues, LPSPropValue* lppPropArray) override;
  HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) override;
  HRESULT OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG ulInterfaceOptions, ULONG ulFlags, LPUNKNOWN* lppUnk) override;
  HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) override;
  HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) override;
  HRESULT Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask, LPMAPIADVISESINK lpAdviseSink,
                 ULONG* lpulConnection) override;
  HRESULT Unadvise(ULONG ulConnection) override;
  HRESULT CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2, LPENTRYID lpEntryID2, ULONG ulFlags,
                          ULONG* lpulResult) override;
  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                    LPUNKNOWN* lppUnk) override;
  HRESULT GetReceiveFolder(LPSTR lpszMessageClass, ULONG ulFlags, ULONG* lpcbEntryID, LPENTRYID* lppEntryID,
                           LPSTR* lppszExplicitClass) override;
  HRESULT StoreLogoff(ULONG* lpulFlags) override;

  const std::shared_ptr<StoreDb>& Db() const { return db_; }
  const ProfileStoreInfo& Info() const { return info_; }
  bool Writable() const { return writable_; }
  static constexpr ULONG kSupportMask = STORE_ENTRYID_UNIQUE | STORE_MODIFY_OK | STORE_CREATE_OK | STORE_ATTACH_OK |
                                        STORE_OLE_OK | STORE_NOTIFY_OK | STORE_MV_PROPS_OK | STORE_RTF_OK |
                                        STORE_RESTRICTION_OK | STORE_SORT_OK;
  // Opens an object of this store by entry ID (folder or message).
  HRESULT OpenById(const std::string& eid, ULONG flags, ULONG* type, LPUNKNOWN* out);
  // The folder's properties; with `wanted`, the costly counted ones only when listed there.
  HRESULT FolderProps(int64_t folder, PropMap& out, const SPropTagArray* wanted = nullptr);
  // The counted ones alone: PR_CONTENT_COUNT and PR_CONTENT_UNREAD.
  HRESULT FolderCounts(int64_t folder, PropMap& out);

 private:
  std::shared_ptr<StoreDb> db_;
  ProfileStoreInfo info_;
  bool writable_;
  std::mutex connections_mu_;
  std::vector<ULONG> connections_;  // Notifier registrations made through this object
};

class FolderObj : public IMAPIFolder, public RefCounted, public ErrorState {
 public:
  FolderObj(StoreObj* store, int64_t folder, bool writable);
  ~FolderObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
  HRESULT SaveChanges(ULONG ulFlags) override;
  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues, LPSPropValue* lppPropArray) override;
  HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) override;
  HRESULT OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG ulInterfaceOptions, ULONG ulFlags, LPUNKNOWN* lppUnk) override;
  HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) override;
  HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) override;
  HRESULT GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) override;
  HRESULT GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) override;
  HRESULT OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags, ULONG* lpulObjType,
                    LPUNKNOWN* lppUnk) override;
  HRESULT CreateMessage(LPCIID lpInterface, ULONG ulFlags, LPMESSAGE* lppMessage) override;
  HRESULT CopyMessages(LPENTRYLIST lpMsgList, LPCIID lpInterface, LPVOID lpDestFolder, ULONG_PTR ulUIParam,
                       LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;
  HRESULT DeleteMessages(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;
  HRESULT CreateFolder(ULONG ulFolderType, LPSTR lpszFolderName, LPSTR lpszFolderComment, LPCIID lpInterface,
                       ULONG ulFlags, LPMAPIFOLDER* lppFolder) override;
  HRESULT DeleteFolder(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress,
                       ULONG ulFlags) override;
  HRESULT SetReadFlags(LPENTRYLIST lpMsgList, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;
  HRESULT EmptyFolder(ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;

  int64_t Id() const { return folder_; }
  StoreObj* Store() const { return store_; }

 private:
  HRESULT ReportDb(HRESULT hr, const std::string& what);
  StoreObj* store_;
  int64_t folder_;
  bool writable_;
};

class MessageObj : public IMessage, public RefCounted, public ErrorState {
 public:
  // A stored or new message of a folder, or (parent set) a message embedded in an attachment.
  MessageObj(StoreObj* store, std::shared_ptr<MessageRecord> rec, bool writable, IUnknown* parent = nullptr);
  ~MessageObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
  HRESULT SaveChanges(ULONG ulFlags) override;
  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues, LPSPropValue* lppPropArray) override;
  HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) override;
  HRESULT OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG ulInterfaceOptions, ULONG ulFlags, LPUNKNOWN* lppUnk) override;
  HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) override;
  HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) override;
  HRESULT GetAttachmentTable(ULONG ulFlags, LPMAPITABLE* lppTable) override;
  HRESULT OpenAttach(ULONG ulAttachmentNum, LPCIID lpInterface, ULONG ulFlags, LPATTACH* lppAttach) override;
  HRESULT CreateAttach(LPCIID lpInterface, ULONG ulFlags, ULONG* lpulAttachmentNum, LPATTACH* lppAttach) override;
  HRESULT DeleteAttach(ULONG ulAttachmentNum, ULONG_PTR ulUIParam, LPMAPIPROGRESS lpProgress, ULONG ulFlags) override;
  HRESULT GetRecipientTable(ULONG ulFlags, LPMAPITABLE* lppTable) override;
  HRESULT ModifyRecipients(ULONG ulFlags, LPADRLIST lpMods) override;
  HRESULT SubmitMessage(ULONG ulFlags) override;
  HRESULT SetReadFlag(ULONG ulFlags) override;

  // Stores an attachment that its IAttach saved.
  void PutAttachment(const AttachRecord& a);
  StoreObj* Store() const { return store_; }

 private:
  // The properties the message object adds to or puts over the stored ones; with `wanted`,
  // only those listed there.
  PropMap ComputedProps(const SPropTagArray* wanted = nullptr);
  PropMap AllProps();
  HRESULT EnsureRecipients();
  HRESULT EnsureAttachments();
  StoreObj* store_;
  std::shared_ptr<MessageRecord> rec_;
  bool writable_;
  IUnknown* parent_;  // the attachment of an embedded message, held for its life
  bool size_set_ = false;
};

class AttachObj : public IAttach, public RefCounted, public ErrorState {
 public:
  AttachObj(MessageObj* message, AttachRecord rec, bool writable);
  ~AttachObj() override;
  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return AddRefImpl(); }
  ULONG Release() override { return ReleaseImpl(); }
  HRESULT GetLastError(HRESULT hResult, ULONG ulFlags, LPMAPIERROR* lppMAPIError) override;
  HRESULT SaveChanges(ULONG ulFlags) override;
  HRESULT GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues, LPSPropValue* lppPropArray) override;
  HRESULT GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) override;
  HRESULT OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG ulInterfaceOptions, ULONG ulFlags, LPUNKNOWN* lppUnk) override;
  HRESULT SetProps(ULONG cValues, LPSPropValue lpPropArray, LPSPropProblemArray* lppProblems) override;
  HRESULT DeleteProps(LPSPropTagArray lpPropTagArray, LPSPropProblemArray* lppProblems) override;

  // Rows of an attachment table and GetProps see these properties.
  static PropMap VisibleProps(const AttachRecord& a, bool with_data);

 private:
  MessageObj* message_;
  AttachRecord rec_;
  bool writable_;
};

// Opens the store of a profile entry; MAPI_E_NOT_FOUND / MAPI_E_DISK_ERROR when its file fails.
HRESULT OpenProfileStore(const ProfileStoreInfo& info, bool writable, StoreObj** out, std::string* error);

}  // namespace platform
