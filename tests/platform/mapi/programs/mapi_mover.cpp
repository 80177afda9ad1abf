// Helper of the multi-process tests: logs on to profile "Test" of the machine root in
// ZB_MACHINE_ROOT and moves the messages of folder argv[1] to folder argv[2] in batches of
// argv[3], back and forth argv[4] times (0: until killed). Exit code 0 when every move succeeded.
#include <cstdlib>
#include <string>
#include <vector>

// The helpers are compiled into this program too (programs link only the libraries).
#include "../MapiTestSupport.cpp"

using namespace zbtest;

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  LPMAPISESSION session = LogonTestProfile("Test");
  LPMDB store = session ? OpenDefaultStore(session) : nullptr;
  if (!store) return 3;
  LPMAPIFOLDER a = OpenFolderByName(store, argv[1]), b = OpenFolderByName(store, argv[2]);
  const LONG batch = std::atoi(argv[3]);
  const int rounds = std::atoi(argv[4]);
  for (int round = 0; rounds == 0 || round < rounds; ++round) {
    LPMAPIFOLDER from = round % 2 ? b : a, to = round % 2 ? a : b;
    LPMAPITABLE t = nullptr;
    if (FAILED(from->GetContentsTable(0, &t))) return 4;
    SizedSPropTagArray(1, cols) = {1, {PR_ENTRYID}};
    t->SetColumns(reinterpret_cast<LPSPropTagArray>(&cols), 0);
    for (;;) {
      LPSRowSet rows = nullptr;
      if (FAILED(t->QueryRows(batch, 0, &rows))) return 5;
      std::vector<std::string> ids;
      for (ULONG r = 0; r < rows->cRows; ++r)
        ids.emplace_back(reinterpret_cast<char*>(rows->aRow[r].lpProps[0].Value.bin.lpb),
                         rows->aRow[r].lpProps[0].Value.bin.cb);
      FreeProws(rows);
      if (ids.empty()) break;
      std::vector<SBinary> bins;
      ENTRYLIST list = MakeEntryList(ids, bins);
      if (FAILED(from->CopyMessages(&list, nullptr, to, 0, nullptr, MESSAGE_MOVE))) return 6;
    }
    t->Release();
  }
  return 0;
}
