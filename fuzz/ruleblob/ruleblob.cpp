// The older binary form of a rule and the property blobs under it: the bytes as one property
// row, as a row set (measured as a display table too), and as the hex text of a stored
// older-form rule.
#include "corelib/CMapiTable.h"
#include "fuzz/FuzzRoot.h"
#include "rules/CKLVRule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zbfuzz::Root();
  CBinaryValue bytes;
  bytes.AppendBytes(data, int(size), TRUE);
  CPropArray row;
  row.ReadBinary(bytes);
  CString text;
  row.ToText(text);
  CMapiTable table;
  table.ReadBinaryRows(bytes);
  RECT rect;
  table.GetPageRect(rect);
  table.GetControlsRect(rect, 0);
  CKLVRule rule;
  if (rule.FromOlderForm(NULL, bytes.ToHex())) {
    CString written;
    rule.ToString(written);
    CKLVRule reread;
    reread.FromString(written, NULL);
  }
  return 0;
}
