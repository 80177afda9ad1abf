// Diagnostics and the address check of the class library.
#include "platform/mfc/AfxCore.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace platform {

// Sends diagnostics to standard error and judges addresses by arithmetic alone, never reading the
// memory they point to.
void ReportAssertion(const char* expr, const char* file, int line) {
  std::fprintf(stderr, "%s(%d): assertion failed: %s\n", file, line, expr);
}

void FatalMisuse(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s(%d): %s\n", file, line, what);
  std::abort();
}

void TraceV(const char* format, ...) {
  // The environment is read once, at the first call; setting ZB_TRACE later in the run has no
  // effect.
  static const bool enabled = std::getenv("ZB_TRACE") != nullptr;
  if (!enabled || format == nullptr) return;
  va_list args;
  va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::vfprintf(stderr, format, args);
#pragma GCC diagnostic pop
  va_end(args);
}

}  // namespace platform

BOOL AfxIsValidAddress(const void* lp, UINT_PTR nBytes, BOOL) {
  UINT_PTR start = reinterpret_cast<UINT_PTR>(lp);
  if (start < 0x10000) return FALSE;
  // The sum is unsigned and wraps: with 64-bit addresses, 0xFFFFFFFFFFFFFFF0 plus 0x20 gives 0x10,
  // below start, hence FALSE.
  return start + nBytes >= start;
}

BOOL AfxIsValidString(LPCSTR lpsz, int) { return AfxIsValidAddress(lpsz, 1, FALSE); }
