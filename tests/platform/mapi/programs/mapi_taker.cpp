// Helper of the multi-process tests, playing the mail client beside a mover: logs on to profile
// "Test" and takes messages out of folder "A" of the default store one at a time, each picked at
// random among the first rows of the folder (where a mover reading the folder from its start is
// at work): with argv[1] "move" into folder "Taken" of that store, with "delete" by deleting it.
// Stops after argv[2] messages taken or when the folder stays empty; writes the subject of each
// message taken to the file argv[3], one a line. A message that another program took first is
// passed over.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

// The helpers are compiled into this program too (programs link only the libraries).
#include "../MapiTestSupport.cpp"

using namespace zbtest;

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const bool deleting = std::string(argv[1]) == "delete";
  const int wanted = std::atoi(argv[2]);
  std::ofstream taken_file(argv[3]);
  LPMAPISESSION session = LogonTestProfile("Test");
  LPMDB store = session ? OpenDefaultStore(session) : nullptr;
  if (!store) return 3;
  LPMAPIFOLDER a = OpenFolderByName(store, "A"), taken = OpenFolderByName(store, "Taken");
  std::mt19937 random(12345);
  int took = 0, empty_reads = 0;
  while (took < wanted && empty_reads < 200) {
    LPMAPITABLE t = nullptr;
    if (FAILED(a->GetContentsTable(0, &t))) return 4;  // an ending the test reports; nothing to tidy
    SizedSPropTagArray(2, cols) = {2, {PR_ENTRYID, PR_SUBJECT}};
    t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
    LPSRowSet rows = nullptr;
    if (FAILED(t->QueryRows(60, 0, &rows))) return 5;
    t->Release();
    if (rows->cRows == 0) {
      FreeProws(rows);
      ++empty_reads;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    const SRow& row = rows->aRow[random() % rows->cRows];
    std::vector<std::string> ids{std::string(reinterpret_cast<char*>(row.lpProps[0].Value.bin.lpb), row.lpProps[0].Value.bin.cb)};
    const std::string subject = row.lpProps[1].Value.lpszA;
    FreeProws(rows);
    std::vector<SBinary> bins;
    ENTRYLIST list = MakeEntryList(ids, bins);
    const HRESULT hr = deleting ? a->DeleteMessages(&list, 0, nullptr, 0)
                                : a->CopyMessages(&list, nullptr, taken, 0, nullptr, MESSAGE_MOVE);
    if (hr == MAPI_E_NOT_FOUND) continue;  // the mover had it first
    if (FAILED(hr)) return 6;
    taken_file << subject << '\n' << std::flush;
    ++took;
  }
  for (IUnknown* o : std::initializer_list<IUnknown*>{a, taken, store, session}) o->Release();
  MAPIUninitialize();
  return 0;
}
