// Helper of the multi-process tests: logs on to profile "Test" and makes one change to its stores,
// with each store fault point named after "--fault" armed for one hit. A folder is named by its
// name below the top folder of the default store, or with "@" before it of the profile's second
// store; it must be there.
//   deletefolder F FLAGS    deletes folder F with the flags FLAGS (decimal)
//   createfolder F NAME     creates folder NAME in F
//   move F G                moves every message of F to G, in one call
//   bounce F G              the same and back; fails unless there was a message to move
//   deletemessages F        deletes every message of F by the entry IDs read first, in one call
//   deliver FILE            delivers the message in FILE to the Inbox, skipping it when it is there
// Prints the call's result code; exit code 0 when it succeeded, 1 when it failed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/mapi/MailDelivery.h"
#include "platform/mapi/MapiFaults.h"

// The helpers are compiled into this program too (programs link only the libraries).
#include "../MapiTestSupport.cpp"

using namespace zbtest;

namespace {

LPMAPISESSION session = nullptr;
std::vector<IUnknown*> opened;

LPMDB Store(bool second) {
  static LPMDB stores[2] = {};
  LPMDB& s = stores[second ? 1 : 0];
  if (!s && (s = second ? OpenStoreAt(session, 1) : OpenDefaultStore(session))) opened.push_back(s);
  return s;
}

LPMAPIFOLDER Folder(const std::string& spec) {
  const bool second = !spec.empty() && spec[0] == '@';
  LPMDB store = Store(second);
  LPMAPIFOLDER f = store ? FindFolderByName(store, second ? spec.substr(1) : spec) : nullptr;
  if (f) opened.push_back(f);
  return f;
}

HRESULT Run(const std::vector<std::string>& a) {
  if (a.size() == 3 && a[0] == "deletefolder") {
    LPMAPIFOLDER f = Folder(a[1]);
    LPMAPIFOLDER top = f ? OpenSubtree(Store(a[1][0] == '@')) : nullptr;
    if (!top) return E_FAIL;
    opened.push_back(top);
    std::string id = EntryIdOf(f);
    return top->DeleteFolder(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(id.data()), 0, nullptr,
                             static_cast<ULONG>(std::atoi(a[2].c_str())));
  }
  if (a.size() == 3 && a[0] == "createfolder") {
    LPMAPIFOLDER f = Folder(a[1]), made = nullptr;
    if (!f) return E_FAIL;
    HRESULT hr = f->CreateFolder(FOLDER_GENERIC, const_cast<LPSTR>(a[2].c_str()), nullptr, nullptr, 0, &made);
    if (made) opened.push_back(made);
    return hr;
  }
  if (a.size() == 3 && a[0] == "move") {
    LPMAPIFOLDER from = Folder(a[1]), to = Folder(a[2]);
    return from && to ? MoveAllMessages(from, to, 100000) : E_FAIL;
  }
  if (a.size() == 3 && a[0] == "bounce") {
    LPMAPIFOLDER from = Folder(a[1]), to = Folder(a[2]);
    if (!from || !to || ReadSubjects(from).empty()) return E_FAIL;
    HRESULT hr = MoveAllMessages(from, to, 100000);
    return FAILED(hr) ? hr : MoveAllMessages(to, from, 100000);
  }
  if (a.size() == 2 && a[0] == "deletemessages") {
    LPMAPIFOLDER f = Folder(a[1]);
    LPMAPITABLE t = nullptr;
    if (!f || FAILED(f->GetContentsTable(0, &t))) return E_FAIL;
    SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
    t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
    LPSRowSet rows = nullptr;
    HRESULT hr = t->QueryRows(100000, 0, &rows);
    t->Release();
    if (FAILED(hr)) return hr;
    std::vector<std::string> ids;
    for (ULONG r = 0; r < rows->cRows; ++r)
      ids.emplace_back(reinterpret_cast<char*>(rows->aRow[r].lpProps[0].Value.bin.lpb), rows->aRow[r].lpProps[0].Value.bin.cb);
    FreeProws(rows);
    std::vector<SBinary> bins;
    ENTRYLIST list = MakeEntryList(ids, bins);
    return f->DeleteMessages(&list, 0, nullptr, 0);
  }
  if (a.size() == 2 && a[0] == "deliver") {
    std::unique_ptr<platform::MailDelivery> delivery;
    std::string why;
    HRESULT hr = platform::MailDelivery::OpenTarget("Test", "", "", delivery, &why);
    if (FAILED(hr)) return hr;
    std::ifstream in(a[1], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    platform::DeliveryResult result;
    return delivery->DeliverText(text, a[1], false, result);
  }
  return E_INVALIDARG;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  for (int k = 1; k < argc; ++k) {
    if (std::string(argv[k]) == "--fault" && k + 1 < argc) {
      platform::MapiFault f;
      f.hr = MAPI_E_CALL_FAILED;
      f.times = 1;
      platform::MapiFaults::Arm(argv[++k], f);
    } else {
      args.emplace_back(argv[k]);
    }
  }
  session = LogonTestProfile("Test");
  if (!session) return 3;
  const HRESULT hr = Run(args);
  std::printf("%08x\n", static_cast<unsigned>(hr));
  for (auto it = opened.rbegin(); it != opened.rend(); ++it) (*it)->Release();
  session->Release();
  MAPIUninitialize();
  return FAILED(hr) ? 1 : 0;
}
