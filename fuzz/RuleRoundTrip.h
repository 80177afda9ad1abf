// What every reader of rules must keep: a rule it read is written so that it reads back and is
// written again the same, or the first save would turn it into another rule.
#pragma once

#include <cstdlib>

#include "rules/CKLVRule.h"

namespace zbfuzz {

inline void CheckRoundTrip(CKLVRule& rule) {
  CString written, again;
  rule.ToString(written);
  CKLVRule reread;
  if (!reread.FromString(written, NULL)) abort();
  reread.ToString(again);
  if (again != written) abort();
}

}  // namespace zbfuzz
