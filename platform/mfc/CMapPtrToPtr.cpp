// Run-time class record of CMapPtrToPtr.
#include "platform/mfc/CMapPtrToPtr.h"

IMPLEMENT_DYNCREATE(CMapPtrToPtr, CObject)
