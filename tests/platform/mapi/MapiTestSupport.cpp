// Helpers of the MAPI stand-in tests.
#include "MapiTestSupport.h"

#include <cstring>

#include "platform/mapi/Profiles.h"

namespace zbtest {

LPMAPISESSION LogonTestProfile(const std::string& profile) {
  platform::ProfileInfo info;
  if (!platform::Profiles::Load(profile, info) &&
      FAILED(platform::Profiles::Create(profile, "Test User", "test.user@example.com", true)))
    return nullptr;
  MAPIInitialize(nullptr);
  LPMAPISESSION session = nullptr;
  std::string name = profile;
  if (FAILED(MAPILogonEx(0, name.data(), nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, &session))) return nullptr;
  return session;
}

LPMDB OpenDefaultStore(LPMAPISESSION session) {
  LPMAPITABLE table = nullptr;
  if (FAILED(session->GetMsgStoresTable(0, &table))) return nullptr;
  LPSRowSet rows = nullptr;
  table->QueryRows(100, 0, &rows);
  table->Release();
  ULONG index = rows ? rows->cRows : 0;
  for (ULONG r = 0; rows && r < rows->cRows; ++r) {
    LPSPropValue def = PpropFindProp(rows->aRow[r].lpProps, rows->aRow[r].cValues, PR_DEFAULT_STORE);
    if (def && def->Value.b) index = r;
  }
  FreeProws(rows);
  return OpenStoreAt(session, index);
}

LPMDB OpenStoreAt(LPMAPISESSION session, ULONG index) {
  LPMAPITABLE table = nullptr;
  if (FAILED(session->GetMsgStoresTable(0, &table))) return nullptr;
  LPSRowSet rows = nullptr;
  table->QueryRows(100, 0, &rows);
  table->Release();
  LPMDB store = nullptr;
  if (rows && index < rows->cRows) {
    LPSPropValue eid = PpropFindProp(rows->aRow[index].lpProps, rows->aRow[index].cValues, PR_ENTRYID);
    if (eid)
      session->OpenMsgStore(0, eid->Value.bin.cb, reinterpret_cast<LPENTRYID>(eid->Value.bin.lpb), nullptr,
                            MDB_WRITE | MDB_NO_DIALOG, &store);
  }
  FreeProws(rows);
  return store;
}

std::string StringProp(IMAPIProp* object, ULONG tag) {
  SizedSPropTagArray(1, tags) = {1, {tag}};
  ULONG n = 0;
  LPSPropValue v = nullptr;
  std::string out;
  if (SUCCEEDED(object->GetProps(reinterpret_cast<LPSPropTagArray>(&tags), 0, &n, &v)) && n == 1 &&
      PROP_TYPE(v[0].ulPropTag) == PROP_TYPE(tag)) {
    if (PROP_TYPE(tag) == PT_BINARY)
      out.assign(reinterpret_cast<const char*>(v[0].Value.bin.lpb), v[0].Value.bin.cb);
    else
      out = v[0].Value.lpszA;
  }
  MAPIFreeBuffer(v);
  return out;
}

std::string EntryIdOf(IMAPIProp* object) { return StringProp(object, PR_ENTRYID); }

LPMAPIFOLDER OpenSubtree(LPMDB store) {
  std::string id = StringProp(store, PR_IPM_SUBTREE_ENTRYID);
  ULONG type = 0;
  LPUNKNOWN unk = nullptr;
  if (FAILED(store->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()), nullptr,
                              MAPI_MODIFY, &type, &unk)))
    return nullptr;
  return static_cast<LPMAPIFOLDER>(unk);
}

LPMAPIFOLDER OpenFolderByName(LPMDB store, const std::string& name) {
  LPMAPIFOLDER subtree = OpenSubtree(store);
  if (!subtree) return nullptr;
  LPMAPIFOLDER folder = nullptr;
  std::string n = name;
  subtree->CreateFolder(FOLDER_GENERIC, n.data(), nullptr, nullptr, OPEN_IF_EXISTS, &folder);
  subtree->Release();
  return folder;
}

LPMAPIFOLDER FindFolderByName(LPMDB store, const std::string& name) {
  LPMAPIFOLDER subtree = OpenSubtree(store);
  LPMAPITABLE t = nullptr;
  HRESULT hr = subtree ? subtree->GetHierarchyTable(0, &t) : E_FAIL;
  if (subtree) subtree->Release();
  if (FAILED(hr)) return nullptr;
  SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_DISPLAY_NAME}};
  t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  LPSRowSet rows = nullptr;
  hr = t->QueryRows(1000, 0, &rows);
  t->Release();
  if (FAILED(hr)) return nullptr;
  LPMAPIFOLDER folder = nullptr;
  for (ULONG r = 0; r < rows->cRows && !folder; ++r) {
    const SPropValue* p = rows->aRow[r].lpProps;
    ULONG type = 0;
    LPUNKNOWN unk = nullptr;
    if (p[1].ulPropTag == PR_DISPLAY_NAME && name == p[1].Value.lpszA &&
        SUCCEEDED(store->OpenEntry(p[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(p[0].Value.bin.lpb), nullptr,
                                   MAPI_MODIFY, &type, &unk)))
      folder = static_cast<LPMAPIFOLDER>(unk);
  }
  FreeProws(rows);
  return folder;
}

std::string AddMessage(LPMAPIFOLDER folder, const std::string& subject) {
  LPMESSAGE msg = nullptr;
  if (FAILED(folder->CreateMessage(nullptr, 0, &msg))) return "";
  SPropValue v[2] = {};
  v[0].ulPropTag = PR_SUBJECT;
  v[0].Value.lpszA = const_cast<char*>(subject.c_str());
  v[1].ulPropTag = PR_MESSAGE_FLAGS;
  v[1].Value.l = 0;
  msg->SetProps(2, v, nullptr);
  std::string id;
  if (SUCCEEDED(msg->SaveChanges(0))) id = EntryIdOf(msg);
  msg->Release();
  return id;
}

std::vector<std::string> ReadSubjects(LPMAPIFOLDER folder, LONG batch) {
  std::vector<std::string> out;
  LPMAPITABLE table = nullptr;
  if (FAILED(folder->GetContentsTable(0, &table))) return out;
  SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_SUBJECT}};
  table->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  for (;;) {
    LPSRowSet rows = nullptr;
    if (FAILED(table->QueryRows(batch, 0, &rows))) break;
    const ULONG n = rows->cRows;
    for (ULONG r = 0; r < n; ++r) out.emplace_back(rows->aRow[r].lpProps[1].Value.lpszA);
    FreeProws(rows);
    if (n == 0) break;
  }
  table->Release();
  return out;
}

HRESULT MoveAllMessages(LPMAPIFOLDER from, LPMAPIFOLDER to, LONG batch) {
  LPMAPITABLE t = nullptr;
  HRESULT hr = from->GetContentsTable(0, &t);
  if (FAILED(hr)) return hr;
  SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
  t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  for (;;) {
    LPSRowSet rows = nullptr;
    if (FAILED(hr = t->QueryRows(batch, 0, &rows))) break;
    std::vector<std::string> ids;
    for (ULONG r = 0; r < rows->cRows; ++r)
      ids.emplace_back(reinterpret_cast<char*>(rows->aRow[r].lpProps[0].Value.bin.lpb), rows->aRow[r].lpProps[0].Value.bin.cb);
    FreeProws(rows);
    if (ids.empty()) break;
    std::vector<SBinary> bins;
    ENTRYLIST list = MakeEntryList(ids, bins);
    if (FAILED(hr = from->CopyMessages(&list, nullptr, to, 0, nullptr, MESSAGE_MOVE))) break;
  }
  t->Release();
  return hr;
}

ENTRYLIST MakeEntryList(std::vector<std::string>& ids, std::vector<SBinary>& storage) {
  storage.clear();
  for (auto& id : ids) storage.push_back({static_cast<ULONG>(id.size()), reinterpret_cast<LPBYTE>(id.data())});
  return ENTRYLIST{static_cast<ULONG>(storage.size()), storage.data()};
}

}  // namespace zbtest
