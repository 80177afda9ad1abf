// Run-time class record of CMapStringToPtr.
#include "platform/mfc/CMapStringToPtr.h"

IMPLEMENT_DYNCREATE(CMapStringToPtr, CObject)
