// Run-time class record of the binary value array.
#include "corelib/CBinaryArray.h"

IMPLEMENT_DYNCREATE(CBinaryArray, CObject)
