// Rule strings as the rules file and the windows hand them over, in the current and the older
// form: no input may crash the reader, and a rule that reads is written so that it reads back
// and is written again the same.
#include "fuzz/FuzzRoot.h"
#include "fuzz/RuleRoundTrip.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zbfuzz::Root();
  CKLVRule rule;
  if (!rule.FromString(zbfuzz::Text(data, size), NULL)) return 0;
  zbfuzz::CheckRoundTrip(rule);
  return 0;
}
