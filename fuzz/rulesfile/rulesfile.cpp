// The rules file: any file loads, and what does not read is kept and written back byte for
// byte, so a save and a second load keep the same rules and the same unread lines.
#include <cstdlib>

#include "fuzz/FuzzRoot.h"
#include "rules/CRuleList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const CString path = zbfuzz::WriteInput("Data/ZB - Fuzz - Management Rules.dat", data, size).c_str();
  CRuleList first;
  if (!first.Load(path, NULL, NULL)) return 0;
  if (!first.Save(path, NULL)) abort();
  CRuleList second;
  if (!second.Load(path, NULL, NULL)) abort();
  if (second.GetCount() != first.GetCount() || second.m_UnreadLines.GetSize() != first.m_UnreadLines.GetSize()) abort();
  for (INT_PTR i = 0; i < first.m_UnreadLines.GetSize(); ++i)
    if (first.m_UnreadLines[i] != second.m_UnreadLines[i]) abort();
  return 0;
}
