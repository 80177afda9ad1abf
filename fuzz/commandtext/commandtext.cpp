// The command text another process sends to the command window: its items and the numbers,
// entry IDs and message count read from them.
#include "engine/CommandMap.h"
#include "fuzz/FuzzRoot.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CommandMap map;
  map.ParseCommandText(zbfuzz::Text(data, size));
  int number = 0;
  map.LookupNumber(CMDKEY_COMMAND_INDEX, number);
  map.LookupNumber(CMDKEY_TOTAL_MESSAGES, number);
  CBinaryValue id;
  for (LPCTSTR key : {CMDKEY_STORE_ID, CMDKEY_FOLDER_ID, CMDKEY_MESSAGE_ID}) map.LookupEntryID(key, id);
  const int count = map.GetSelectedMessageCount();
  for (int i = 0; i < count; ++i) {
    CString key;
    key.Format("Message %d ID", i);
    map.LookupEntryID(key, id);
  }
  return 0;
}
