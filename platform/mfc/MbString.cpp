// Byte-wise comparisons behind _mbscmp and _mbsicmp; CString compares the same way.
#include "platform/mfc/MbString.h"

#include "platform/mfc/CString.h"

int _mbscmp(const unsigned char* string1, const unsigned char* string2) {
  return CString(reinterpret_cast<LPCSTR>(string1)).Compare(reinterpret_cast<LPCSTR>(string2));
}

int _mbsicmp(const unsigned char* string1, const unsigned char* string2) {
  return CString(reinterpret_cast<LPCSTR>(string1)).CompareNoCase(reinterpret_cast<LPCSTR>(string2));
}
