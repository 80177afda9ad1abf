// Run-time class record of the int array.
#include "corelib/CIntArray.h"

IMPLEMENT_DYNCREATE(CIntArray, CObject)
