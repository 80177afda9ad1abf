// Run-time class record of CMapWordToPtr.
#include "platform/mfc/CMapWordToPtr.h"

IMPLEMENT_DYNCREATE(CMapWordToPtr, CObject)
