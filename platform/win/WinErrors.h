// Win32 error reporting: the calling thread's last-error code and FormatMessageA with the
// system's texts for the codes the system shows. Texts end in CR LF, as Windows returns them.
#pragma once

#include <cstdarg>

#include "platform/win/WinTypes.h"

#define ERROR_NOT_OWNER 288L
#define ERROR_MR_MID_NOT_FOUND 317L
#define ERROR_RESOURCE_LANG_NOT_FOUND 1815L

// ---- Last error ------------------------------------------------------------------------
// Each thread has its own code; a new thread starts with 0.
DWORD GetLastError();
void SetLastError(DWORD dwErrCode);

// ---- FormatMessage ---------------------------------------------------------------------
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100  // lpBuffer is an LPSTR* that receives a LocalAlloc'd text
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200   // "%1" and the like are copied as they stand
#define FORMAT_MESSAGE_FROM_STRING 0x00000400      // not supported: fails with ERROR_INVALID_PARAMETER
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800     // not supported: fails with ERROR_INVALID_PARAMETER
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000      // the system's message table
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000   // Arguments points to an array of DWORD_PTR
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF   // 0xFF: no line breaks in the output

#define LANG_NEUTRAL 0x00
#define LANG_ENGLISH 0x09
#define SUBLANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
#define SUBLANG_ENGLISH_US 0x01
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#define PRIMARYLANGID(lgid) ((WORD)(lgid) & 0x3ff)

// Formats the system text of dwMessageId (a Win32 code or a known HRESULT; an HRESULT of
// FACILITY_WIN32 gives the text of its Win32 code). dwLanguageId 0, neutral or English.
// Returns the number of characters stored (without the terminating zero), or 0 with the last
// error set: ERROR_MR_MID_NOT_FOUND for an unknown code, ERROR_RESOURCE_LANG_NOT_FOUND for
// another language, ERROR_INSUFFICIENT_BUFFER when nSize is too small, ERROR_INVALID_PARAMETER
// for a text with inserts when neither FORMAT_MESSAGE_IGNORE_INSERTS nor Arguments is given.
// Inserts "%1".."%99" take strings (the default "!s!" form only).
DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, va_list* Arguments);
#define FormatMessage FormatMessageA

namespace platform {

// The system text of a code as FormatMessageA would return it with inserts ignored, or
// nullptr when the table has none.
const char* SystemMessageText(DWORD code);

}  // namespace platform
