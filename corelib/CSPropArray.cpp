// Run-time class record of the property value array.
#include "corelib/CSPropArray.h"

IMPLEMENT_DYNCREATE(CSPropArray, CObject)
