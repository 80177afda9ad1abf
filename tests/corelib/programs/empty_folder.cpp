// Helper of the table tests: logs on to a profile and deletes every message of a folder below
// the IPM subtree, as another mail client would while the test reads the folder.
#include <string>

#include "platform/mapi/MapiCore.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  MAPIInitialize(nullptr);
  LPMAPISESSION session = nullptr;
  if (FAILED(MAPILogonEx(0, argv[1], nullptr, MAPI_EXTENDED | MAPI_NEW_SESSION, &session))) return 3;
  LPMAPITABLE stores = nullptr;
  session->GetMsgStoresTable(0, &stores);
  LPSRowSet rows = nullptr;
  stores->QueryRows(10, 0, &rows);
  stores->Release();
  LPMDB store = nullptr;
  for (ULONG r = 0; rows != nullptr && r < rows->cRows && store == nullptr; ++r) {
    LPSPropValue eid = PpropFindProp(rows->aRow[r].lpProps, rows->aRow[r].cValues, PR_ENTRYID);
    if (eid != nullptr)
      session->OpenMsgStore(0, eid->Value.bin.cb, reinterpret_cast<LPENTRYID>(eid->Value.bin.lpb), nullptr,
                            MDB_WRITE | MDB_NO_DIALOG, &store);
  }
  FreeProws(rows);
  if (store == nullptr) return 4;
  ULONG type = 0;
  LPUNKNOWN unk = nullptr;
  store->OpenEntry(0, nullptr, nullptr, MAPI_MODIFY, &type, &unk);  // root
  SizedSPropTagArray(1, tag) = {1, {PR_IPM_SUBTREE_ENTRYID}};
  ULONG n = 0;
  LPSPropValue v = nullptr;
  store->GetProps(reinterpret_cast<LPSPropTagArray>(&tag), 0, &n, &v);
  if (unk != nullptr) unk->Release();
  LPUNKNOWN subtree = nullptr;
  store->OpenEntry(v[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(v[0].Value.bin.lpb), nullptr, MAPI_MODIFY, &type,
                   &subtree);
  MAPIFreeBuffer(v);
  LPMAPIFOLDER folder = nullptr;
  static_cast<LPMAPIFOLDER>(subtree)->CreateFolder(FOLDER_GENERIC, argv[2], nullptr, nullptr, OPEN_IF_EXISTS, &folder);
  LPMAPITABLE contents = nullptr;
  folder->GetContentsTable(0, &contents);
  SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
  contents->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
  LPSRowSet all = nullptr;
  contents->QueryRows(100000, 0, &all);
  ENTRYLIST list = {all->cRows, nullptr};
  SBinary* ids = new SBinary[all->cRows + 1];
  for (ULONG r = 0; r < all->cRows; ++r) ids[r] = all->aRow[r].lpProps[0].Value.bin;
  list.lpbin = ids;
  HRESULT hr = folder->DeleteMessages(&list, 0, nullptr, 0);
  delete[] ids;
  FreeProws(all);
  contents->Release();
  folder->Release();
  subtree->Release();
  store->Release();
  session->Release();
  MAPIUninitialize();
  return FAILED(hr) ? 5 : 0;
}
