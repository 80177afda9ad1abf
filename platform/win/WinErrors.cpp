// Per-thread last error and the system message table behind FormatMessageA.
#include "platform/win/WinErrors.h"

#include <cstring>
#include <string>

#include "platform/win/WinMemory.h"

namespace {

thread_local DWORD t_last_error = 0;

struct MessageEntry {
  DWORD code;
  const char* text;
};

// Windows's wording; every text ends in CR LF as the message table stores it.
constexpr MessageEntry kSystemMessages[] = {
    {0, "The operation completed successfully.\r\n"},
    {1, "Incorrect function.\r\n"},
    {2, "The system cannot find the file specified.\r\n"},
    {3, "The system cannot find the path specified.\r\n"},
    {4, "The system cannot open the file.\r\n"},
    {5, "Access is denied.\r\n"},
    {6, "The handle is invalid.\r\n"},
    {8, "Not enough memory resources are available to process this command.\r\n"},
    {13, "The data is invalid.\r\n"},
    {14, "Not enough storage is available to complete this operation.\r\n"},
    {15, "The system cannot find the drive specified.\r\n"},
    {16, "The directory cannot be removed.\r\n"},
    {17, "The system cannot move the file to a different disk drive.\r\n"},
    {18, "There are no more files.\r\n"},
    {19, "The media is write protected.\r\n"},
    {21, "The device is not ready.\r\n"},
    {32, "The process cannot access the file because it is being used by another process.\r\n"},
    {33, "The process cannot access the file because another process has locked a portion of the file.\r\n"},
    {38, "Reached the end of the file.\r\n"},
    {50, "The request is not supported.\r\n"},
    {53, "The network path was not found.\r\n"},
    {64, "The specified network name is no longer available.\r\n"},
    {67, "The network name cannot be found.\r\n"},
    {80, "The file exists.\r\n"},
    {82, "The directory or file cannot be created.\r\n"},
    {87, "The parameter is incorrect.\r\n"},
    {109, "The pipe has been ended.\r\n"},
    {111, "The file name is too long.\r\n"},
    {112, "There is not enough space on the disk.\r\n"},
    {120, "This function is not supported on this system.\r\n"},
    {122, "The data area passed to a system call is too small.\r\n"},
    {123, "The filename, directory name, or volume label syntax is incorrect.\r\n"},
    {126, "The specified module could not be found.\r\n"},
    {127, "The specified procedure could not be found.\r\n"},
    {131, "An attempt was made to move the file pointer before the beginning of the file.\r\n"},
    {145, "The directory is not empty.\r\n"},
    {161, "The specified path is invalid.\r\n"},
    {183, "Cannot create a file when that file already exists.\r\n"},
    {193, "%1 is not a valid Win32 application.\r\n"},
    {206, "The filename or extension is too long.\r\n"},
    {234, "More data is available.\r\n"},
    {259, "No more data is available.\r\n"},
    {267, "The directory name is invalid.\r\n"},
    {288, "Attempt to release mutex not owned by caller.\r\n"},
    {299, "Only part of a ReadProcessMemory or WriteProcessMemory request was completed.\r\n"},
    {317, "The system cannot find message text for message number 0x%1 in the message file for %2.\r\n"},
    {487, "Attempt to access invalid address.\r\n"},
    {995, "The I/O operation has been aborted because of either a thread exit or an application request.\r\n"},
    {997, "Overlapped I/O operation is in progress.\r\n"},
    {998, "Invalid access to memory location.\r\n"},
    {1010, "The configuration registry key is invalid.\r\n"},
    {1011, "The configuration registry key could not be opened.\r\n"},
    {1012, "The configuration registry key could not be read.\r\n"},
    {1013, "The configuration registry key could not be written.\r\n"},
    {1018, "Illegal operation attempted on a registry key that has been marked for deletion.\r\n"},
    {1062, "The service has not been started.\r\n"},
    {1114, "A dynamic link library (DLL) initialization routine failed.\r\n"},
    {1208, "An extended error has occurred.\r\n"},
    {1222, "The network is not present or not started.\r\n"},
    {1332, "No mapping between account names and security IDs was done.\r\n"},
    {1400, "Invalid window handle.\r\n"},
    {1407, "Cannot find window class.\r\n"},
    {1410, "Class already exists.\r\n"},
    {1411, "Class does not exist.\r\n"},
    {1421, "Control ID not found.\r\n"},
    {1442, "The window is not a child window.\r\n"},
    {1444, "Invalid thread identifier.\r\n"},
    {1460, "This operation returned because the timeout period expired.\r\n"},
    {1812, "The specified image file did not contain a resource section.\r\n"},
    {1813, "The specified resource type cannot be found in the image file.\r\n"},
    {1814, "The specified resource name cannot be found in the image file.\r\n"},
    {1815, "The specified resource language ID cannot be found in the image file.\r\n"},
    {2250, "This network connection does not exist.\r\n"},
    // HRESULTs with texts of their own (FACILITY_WIN32 ones map to the Win32 code above).
    {0x8000FFFFu, "Catastrophic failure\r\n"},
    {0x80004001u, "Not implemented\r\n"},
    {0x80004002u, "No such interface supported\r\n"},
    {0x80004003u, "Invalid pointer\r\n"},
    {0x80004004u, "Operation aborted\r\n"},
    {0x80004005u, "Unspecified error\r\n"},
    {0x80040154u, "Class not registered\r\n"},
};

// The code whose text an id shows: a FACILITY_WIN32 HRESULT shows its Win32 code's text.
DWORD TableCode(DWORD id) {
  if ((id & 0xFFFF0000u) == 0x80070000u) return id & 0xFFFFu;
  return id;
}

bool HasInserts(const char* text) {
  for (const char* p = text; *p; ++p)
    if (p[0] == '%' && p[1] >= '1' && p[1] <= '9') return true;
  return false;
}

// Replaces "%1".."%99" by the caller's strings; "%%" gives "%". Fails on inserts with a
// printf form other than "!s!".
bool ExpandInserts(const char* text, DWORD flags, va_list* args, std::string& out) {
  const bool is_array = (flags & FORMAT_MESSAGE_ARGUMENT_ARRAY) != 0;
  const DWORD_PTR* array = is_array ? reinterpret_cast<const DWORD_PTR*>(args) : nullptr;
  // A va_list can only be read forwards: take each string once, in number order.
  std::string taken[100];
  int taken_count = 0;
  auto argument = [&](int n) -> const char* {
    if (is_array) return reinterpret_cast<const char*>(array[n - 1]);
    while (taken_count < n) {
      const char* s = va_arg(*args, const char*);
      taken[++taken_count] = s ? s : "";
    }
    return taken[n].c_str();
  };
  for (const char* p = text; *p; ++p) {
    if (p[0] != '%') {
      out += *p;
      continue;
    }
    if (p[1] == '%') {
      out += '%';
      ++p;
      continue;
    }
    if (p[1] < '1' || p[1] > '9') {
      out += *p;
      continue;
    }
    int n = p[1] - '0';
    ++p;
    if (p[1] >= '0' && p[1] <= '9') n = n * 10 + (*++p - '0');
    if (p[1] == '!') {
      if (std::strncmp(p + 1, "!s!", 3) != 0) return false;
      p += 3;
    }
    const char* s = argument(n);
    out += s ? s : "";
  }
  return true;
}

}  // namespace

DWORD GetLastError() { return t_last_error; }

void SetLastError(DWORD dwErrCode) { t_last_error = dwErrCode; }

namespace platform {

const char* SystemMessageText(DWORD code) {
  const DWORD key = TableCode(code);
  for (const auto& e : kSystemMessages)
    if (e.code == key) return e.text;
  return nullptr;
}

}  // namespace platform

DWORD FormatMessageA(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPSTR lpBuffer,
                     DWORD nSize, va_list* Arguments) {
  (void)lpSource;
  if (!(dwFlags & FORMAT_MESSAGE_FROM_SYSTEM) || (dwFlags & (FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_FROM_HMODULE)) ||
      !lpBuffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const WORD primary = PRIMARYLANGID(dwLanguageId);
  if (dwLanguageId != 0 && primary != LANG_NEUTRAL && primary != LANG_ENGLISH) {
    SetLastError(ERROR_RESOURCE_LANG_NOT_FOUND);
    return 0;
  }
  const char* text = platform::SystemMessageText(dwMessageId);
  if (!text) {
    SetLastError(ERROR_MR_MID_NOT_FOUND);
    return 0;
  }
  std::string out;
  if ((dwFlags & FORMAT_MESSAGE_IGNORE_INSERTS) || !HasInserts(text)) {
    out = text;
  } else if (!Arguments || !ExpandInserts(text, dwFlags, Arguments, out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if ((dwFlags & FORMAT_MESSAGE_MAX_WIDTH_MASK) == FORMAT_MESSAGE_MAX_WIDTH_MASK) {
    // The message's own line breaks are dropped; the trailing one with them.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  }
  const DWORD length = DWORD(out.size());
  if (dwFlags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    const SIZE_T size = length + 1 > nSize ? length + 1 : nSize;
    char* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, size));
    if (!block) return 0;
    std::memcpy(block, out.c_str(), length + 1);
    *reinterpret_cast<LPSTR*>(lpBuffer) = block;
    return length;
  }
  if (nSize < length + 1) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(lpBuffer, out.c_str(), length + 1);
  return length;
}
