// Helper of the multi-process tests: logs on to profile "Test" of the machine root in
// ZB_MACHINE_ROOT and moves the messages of folder argv[1] to folder argv[2] in batches of
// argv[3], back and forth argv[4] times (0: until killed). Exit code 0 when every move succeeded.
// With argv[5] "crashat" and argv[6] n, it kills itself at the store's statement n + 1 of its
// moves (counting from 1).
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/mapi/MapiFaults.h"

// The helpers are compiled into this program too (programs link only the libraries).
#include "../MapiTestSupport.cpp"

using namespace zbtest;

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  LPMAPISESSION session = LogonTestProfile("Test");
  LPMDB store = session ? OpenDefaultStore(session) : nullptr;
  if (!store) return 3;
  LPMAPIFOLDER a = OpenFolderByName(store, argv[1]), b = OpenFolderByName(store, argv[2]);
  if (argc >= 7 && std::string(argv[5]) == "crashat") {
    platform::MapiFault f;
    f.hr = E_FAIL;
    f.skip = std::atoi(argv[6]);
    platform::MapiFaults::Arm("StoreDb::Crash", f);
  }
  const LONG batch = std::atoi(argv[3]);
  const int rounds = std::atoi(argv[4]);
  int code = 0;
  for (int round = 0; code == 0 && (rounds == 0 || round < rounds); ++round) {
    LPMAPIFOLDER from = round % 2 ? b : a, to = round % 2 ? a : b;
    if (FAILED(MoveAllMessages(from, to, batch))) code = 6;
  }
  // Everything released, so that the leak check of the sanitized build finds nothing.
  if (b) b->Release();
  if (a) a->Release();
  store->Release();
  session->Logoff(0, 0, 0);
  session->Release();
  return code;
}
