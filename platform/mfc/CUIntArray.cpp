// Run-time class record of CUIntArray.
#include "platform/mfc/CUIntArray.h"

IMPLEMENT_DYNCREATE(CUIntArray, CObject)
