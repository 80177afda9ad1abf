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

namespace {
int g_process_heap;  // its address is the heap's handle
}  // namespace

HANDLE GetProcessHeap() { return &g_process_heap; }

LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes) {
  if (hHeap != GetProcessHeap()) return nullptr;
  if (dwBytes == 0) dwBytes = 1;
  return (dwFlags & HEAP_ZERO_MEMORY) ? std::calloc(1, dwBytes) : std::malloc(dwBytes);
}

BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem) {
  if (hHeap != GetProcessHeap()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::free(lpMem);
  return TRUE;
}
