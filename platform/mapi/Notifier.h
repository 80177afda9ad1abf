// MAPI's notification thread of this process: advise sinks registered on stores (or on one
// folder of a store) hear of what the stores' change logs record, whichever process made the
// change. The thread reads the logs of advised stores every 100 ms.
#pragma once

#include <memory>

#include "platform/mapi/MapiCore.h"
#include "platform/mapi/StoreDb.h"

namespace platform {

class Notifier {
 public:
  // Registers `sink` (AddRef'd) for the events of `mask` in `db` from now on; `folder` 0 watches
  // the whole store, otherwise only events whose object or parent is that folder. Returns the
  // connection number (never 0).
  static ULONG Advise(std::shared_ptr<StoreDb> db, int64_t folder, ULONG mask, LPMAPIADVISESINK sink);
  // Ends a registration and releases its sink. Once it returns, the sink is not called again
  // (unless it is called from the sink itself). False for an unknown connection.
  static bool Unadvise(ULONG connection);
  // Ends every registration and stops the thread (the last MAPIUninitialize).
  static void Shutdown();
};

}  // namespace platform
