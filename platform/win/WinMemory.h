// Local memory blocks: what FormatMessageA with FORMAT_MESSAGE_ALLOCATE_BUFFER hands out and
// LocalFree takes back. Blocks are fixed (the handle is the address).
#pragma once

#include "platform/win/WinTypes.h"

#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// Returns a block of uBytes (at least 1), zeroed with LMEM_ZEROINIT; NULL with
// ERROR_NOT_ENOUGH_MEMORY when memory is short, ERROR_INVALID_PARAMETER for movable blocks.
HLOCAL LocalAlloc(UINT uFlags, SIZE_T uBytes);
// Frees a block from LocalAlloc; returns NULL on success (also for NULL).
HLOCAL LocalFree(HLOCAL hMem);

// ---- The process heap --------------------------------------------------------------------
// One heap per process, over the C heap; HeapAlloc never raises (HEAP_GENERATE_EXCEPTIONS
// is ignored).
#define HEAP_NO_SERIALIZE 0x00000001
#define HEAP_GENERATE_EXCEPTIONS 0x00000004
#define HEAP_ZERO_MEMORY 0x00000008

HANDLE GetProcessHeap();
// A block of dwBytes (at least 1), zeroed with HEAP_ZERO_MEMORY; NULL when memory is short
// or the heap is not the process heap.
LPVOID HeapAlloc(HANDLE hHeap, DWORD dwFlags, SIZE_T dwBytes);
// Frees a block of HeapAlloc (NULL is accepted); FALSE with ERROR_INVALID_HANDLE for another heap.
BOOL HeapFree(HANDLE hHeap, DWORD dwFlags, LPVOID lpMem);
