// Small things of the class library that are not classes: positions in collections, the
// diagnostic macros and the address check.
#pragma once

#include "platform/win/WinTypes.h"

// An opaque place in a list or map; NULL when there is none.
struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

namespace platform {
// Writes "<file>(<line>): assertion failed: <expr>" to standard error; the program goes on,
// as a release build would.
void ReportAssertion(const char* expr, const char* file, int line);
// For faults that would corrupt memory if the program went on (a collection index out of
// range): reports and aborts.
[[noreturn]] void FatalMisuse(const char* what, const char* file, int line);
void TraceV(const char* format, ...);
}  // namespace platform

#define ASSERT(f) \
  ((f) ? (void)0 : ::platform::ReportAssertion(#f, __FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
#define ASSERT_VALID(p) ((void)(p))
#define ASSERT_KINDOF(class_name, object) ASSERT((object)->IsKindOf(RUNTIME_CLASS(class_name)))
#define ENSURE(f) ASSERT(f)
// TRACE prints only when ZB_TRACE is set in the environment.
#define TRACE ::platform::TraceV
#define TRACE0(s) TRACE("%s", s)
#define TRACE1(s, a) TRACE(s, a)
#define TRACE2(s, a, b) TRACE(s, a, b)
#define TRACE3(s, a, b, c) TRACE(s, a, b, c)

// Windows reports whether the range lies in the process's memory. There is no safe probe on
// Linux, so a range counts as valid unless it is NULL, lies in the first 64 KB (never mapped
// on Windows either) or wraps around the address space.
BOOL AfxIsValidAddress(const void* lp, UINT_PTR nBytes, BOOL bReadWrite = TRUE);
BOOL AfxIsValidString(LPCSTR lpsz, int nLength = -1);
