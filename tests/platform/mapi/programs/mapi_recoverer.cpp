// Helper of the multi-process tests, playing a program that opens the mail store after a crash:
// logs on to profile "Test" and opens its default store, whose opening recovers the moves to
// other stores left unfinished, with the store's fault points named in argv[1...] armed (each
// until the program ends), then ends. An argument "--full-disk" gives it a disk that is full for
// every write of the stores.
#include <sqlite3.h>

#include <string>

#include "platform/mapi/MapiFaults.h"

// The helpers are compiled into this program too (programs link only the libraries).
#include "../FailingDisk.cpp"
#include "../MapiTestSupport.cpp"

using namespace zbtest;

int main(int argc, char** argv) {
  for (int k = 1; k < argc; ++k) {
    if (std::string(argv[k]) == "--full-disk") {
      FailingDisk::Install();
      FailingDisk::FailWrites(SQLITE_FULL);
    } else {
      platform::MapiFaults::Arm(argv[k], MAPI_E_CALL_FAILED);
    }
  }
  LPMAPISESSION session = LogonTestProfile("Test");
  LPMDB store = session ? OpenDefaultStore(session) : nullptr;
  if (!store) return 3;
  store->Release();
  session->Release();
  MAPIUninitialize();
  return 0;
}
