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
