// A message store's folders: reading, listing, creating, changing and deleting them, and counting
// their messages.
#include "platform/mapi/MapiCore.h"
#include "platform/mapi/MapiFaults.h"
#include "platform/mapi/StoreDb.h"
#include "platform/mapi/StoreSql.h"
#include "platform/mapi/StoreTxn.h"

namespace platform {

HRESULT StoreDb::GetFolder(int64_t id, FolderRecord& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // A move reads the folders up the chains of its source and its target; each is read once
  // until a folder changes.
  if (!cache_.CheckFolders()) return Fail("read a folder");
  if (const FolderRecord* kept = cache_.FindFolder(id)) {
    out = *kept;
    return S_OK;
  }
  sqlite3_stmt* st = Stmt("SELECT parent, props FROM folders WHERE id=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, id);
  int rc = sqlite3_step(st);
  if (rc == SQLITE_DONE) return MAPI_E_NOT_FOUND;
  if (rc != SQLITE_ROW) return Fail("read a folder");
  out.id = id;
  out.parent = sqlite3_column_int64(st, 0);
  out.props = DecodeMap(st, 1);
  cache_.KeepFolder(out);
  return S_OK;
}

HRESULT StoreDb::ListChildren(int64_t parent, std::vector<FolderRecord>& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt("SELECT id, props FROM folders WHERE parent=? AND id<>? ORDER BY id");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, parent);
  sqlite3_bind_int64(st, 2, parent);
  int rc;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    FolderRecord f;
    f.id = sqlite3_column_int64(st, 0);
    f.parent = parent;
    f.props = DecodeMap(st, 1);
    out.push_back(std::move(f));
  }
  return rc == SQLITE_DONE ? S_OK : Fail("list folders");
}

HRESULT StoreDb::CreateFolder(int64_t parent, const std::string& name, const std::string& comment,
                              bool open_if_exists, int64_t& out) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  if (name.empty()) return MAPI_E_INVALID_PARAMETER;
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  const std::string upper = UpperName(name);
  {
    sqlite3_stmt* find = Stmt("SELECT id FROM folders WHERE parent=? AND name_upper=? AND id<>parent");
    StmtScope scope{find};
    sqlite3_bind_int64(find, 1, parent);
    sqlite3_bind_text(find, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(find) == SQLITE_ROW) {
      out = sqlite3_column_int64(find, 0);
      return open_if_exists ? S_OK : MAPI_E_COLLISION;
    }
  }
  FolderRecord p;
  if (FAILED(hr = GetFolder(parent, p))) return hr;
  PropMap props;
  props[PROP_ID(PR_DISPLAY_NAME)] = Prop::String(PR_DISPLAY_NAME, name);
  props[PROP_ID(PR_FOLDER_TYPE)] = Prop::Long(PR_FOLDER_TYPE, FOLDER_GENERIC);
  if (!comment.empty()) props[PROP_ID(PR_COMMENT)] = Prop::String(PR_COMMENT, comment);
  std::string blob = EncodeMap(props);
  sqlite3_stmt* ins = Stmt("INSERT INTO folders(parent, name_upper, props) VALUES(?, ?, ?)");
  {
    StmtScope scope{ins};
    sqlite3_bind_int64(ins, 1, parent);
    sqlite3_bind_text(ins, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(ins, 3, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(ins) != SQLITE_DONE) {
      hr = Fail("create a folder");
      return hr;
    }
  }
  out = sqlite3_last_insert_rowid(db_);
  cache_.ForgetFolders();
  LogChange(fnevObjectCreated, MAPI_FOLDER, FolderEntryId(out), FolderEntryId(parent), "", "");
  return txn.Commit();
}

HRESULT StoreDb::SetFolderProps(int64_t id, const PropMap& changes, const std::vector<ULONG>& deletes) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  FolderRecord f;
  if (FAILED(hr = GetFolder(id, f))) return hr;
  for (const auto& [pid, p] : changes) f.props[pid] = p;
  for (ULONG t : deletes) f.props.erase(PROP_ID(t));
  std::string upper;
  if (auto it = f.props.find(PROP_ID(PR_DISPLAY_NAME)); it != f.props.end()) upper = UpperName(it->second.s);
  if (changes.count(PROP_ID(PR_DISPLAY_NAME)) && id != kRootFolder) {
    // A rename must not give two siblings one name.
    sqlite3_stmt* find = Stmt("SELECT id FROM folders WHERE parent=? AND name_upper=? AND id<>?");
    StmtScope scope{find};
    sqlite3_bind_int64(find, 1, f.parent);
    sqlite3_bind_text(find, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(find, 3, id);
    if (sqlite3_step(find) == SQLITE_ROW) return MAPI_E_COLLISION;
  }
  std::string blob = EncodeMap(f.props);
  sqlite3_stmt* st = Stmt("UPDATE folders SET props=?, name_upper=? WHERE id=?");
  {
    StmtScope scope{st};
    sqlite3_bind_blob(st, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, upper.data(), static_cast<int>(upper.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, id);
    if (sqlite3_step(st) != SQLITE_DONE) {
      hr = Fail("change a folder");
      return hr;
    }
  }
  cache_.ForgetFolders();
  LogChange(fnevObjectModified, MAPI_FOLDER, FolderEntryId(id), FolderEntryId(f.parent), "", "");
  return txn.Commit();
}

HRESULT StoreDb::CountMessages(int64_t folder, int64_t& total, int64_t& unread) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  sqlite3_stmt* st = Stmt(
      "SELECT COUNT(*), COALESCE(SUM(CASE WHEN (COALESCE(p.value, 0) & 1) = 0 THEN 1 ELSE 0 END), 0) "
      "FROM messages m LEFT JOIN mprops p ON p.msg = m.id AND p.pid = 3591 WHERE m.folder=?");
  StmtScope scope{st};
  sqlite3_bind_int64(st, 1, folder);
  if (sqlite3_step(st) != SQLITE_ROW) return Fail("count messages");
  total = sqlite3_column_int64(st, 0);
  unread = sqlite3_column_int64(st, 1);
  return S_OK;
}

HRESULT StoreDb::DeleteFolder(int64_t parent, int64_t id, ULONG flags) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // The checks are read in the transaction that deletes, so that a subfolder or a message that
  // another program puts into the folder meanwhile is either seen by them or refused as put
  // into a folder that is gone.
  StoreTxn txn(*this);
  HRESULT hr = txn.Status();
  if (FAILED(hr)) return hr;
  FolderRecord f;
  if (FAILED(hr = GetFolder(id, f))) return hr;
  if (f.parent != parent || id == kRootFolder) return MAPI_E_NOT_FOUND;
  if (id == kIpmSubtree) return MAPI_E_NO_ACCESS;
  for (const auto& d : kDefaultFolders)
    if (DefaultFolder(d.role) == id) return MAPI_E_NO_ACCESS;
  // The folder and everything below it.
  std::vector<int64_t> tree{id};
  for (size_t k = 0; k < tree.size(); ++k) {
    std::vector<FolderRecord> kids;
    if (FAILED(hr = ListChildren(tree[k], kids))) return hr;
    for (const auto& c : kids) tree.push_back(c.id);
  }
  if (tree.size() > 1 && !(flags & DEL_FOLDERS)) return MAPI_E_HAS_FOLDERS;
  if (!(flags & DEL_MESSAGES)) {
    for (int64_t t : tree) {
      int64_t total = 0, unread = 0;
      if (FAILED(hr = CountMessages(t, total, unread))) return hr;
      if (total) return MAPI_E_HAS_MESSAGES;
    }
  }
  MapiFaults::Hold("StoreDb::Checked");
  for (int64_t t : tree) {
    std::vector<int64_t> ids;
    if (FAILED(hr = AllMessageIds(t, ids)) || FAILED(hr = DeleteMessageIds(t, ids))) return hr;
    sqlite3_stmt* del = Stmt("DELETE FROM folders WHERE id=?");
    StmtScope scope{del};
    sqlite3_bind_int64(del, 1, t);
    if (sqlite3_step(del) != SQLITE_DONE) {
      hr = Fail("delete a folder");
      return hr;
    }
  }
  cache_.ForgetFolders();
  LogChange(fnevObjectDeleted, MAPI_FOLDER, FolderEntryId(id), FolderEntryId(parent), "", "");
  return txn.Commit();
}

}  // namespace platform
