// Helper of the multi-process tests: logs on to profile "Test" and moves the messages of folder
// "A" of the default store to folder "Archive" of the profile's second store and back, in
// batches of argv[1], until killed. With argv[2] "kill" and argv[3] n, the process kills itself
// between the two stores' commits of batch n + 1 (counting from 1); with argv[2] "crashat" and
// argv[3] n, it kills itself at the store's statement n + 1 of its moves (counting from 1).
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mapi/MapiFaults.h"

// The helpers are compiled into this program too (programs link only the libraries).
#include "../MapiTestSupport.cpp"

using namespace zbtest;

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (argc >= 4 && std::string(argv[2]) == "kill") {
    platform::MapiFault f;
    f.hr = E_FAIL;
    f.skip = std::atoi(argv[3]);
    platform::MapiFaults::Arm("CrossStoreMove:AfterCopies", f);
  }
  LPMAPISESSION session = LogonTestProfile("Test");
  LPMDB store = session ? OpenDefaultStore(session) : nullptr;
  LPMDB archive = session ? OpenStoreAt(session, 1) : nullptr;
  if (!store || !archive) return 3;
  LPMAPIFOLDER a = OpenFolderByName(store, "A"), b = OpenFolderByName(archive, "Archive");
  if (argc >= 4 && std::string(argv[2]) == "crashat") {
    platform::MapiFault f;
    f.hr = E_FAIL;
    f.skip = std::atoi(argv[3]);
    platform::MapiFaults::Arm("StoreDb::Crash", f);
  }
  const LONG batch = std::atoi(argv[1]);
  for (int round = 0;; ++round) {
    LPMAPIFOLDER from = round % 2 ? b : a, to = round % 2 ? a : b;
    if (FAILED(MoveAllMessages(from, to, batch))) return 6;
  }
}
