// Local memory blocks over the C heap.
#include "platform/win/WinMemory.h"

#include <cstdlib>

#include "platform/win/WinErrors.h"

HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes) {
  if (uFlags & ~UINT(LMEM_ZEROINIT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (uBytes == 0) uBytes = 1;
  void* p = (uFlags & LMEM_ZEROINIT) ? std::calloc(1, uBytes) : std::malloc(uBytes);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HLOCAL LocalFree(HLOCAL hMem) {
  std::free(hMem);
  return nullptr;
}
