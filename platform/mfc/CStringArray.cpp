// Run-time class record of CStringArray.
#include "platform/mfc/CStringArray.h"

IMPLEMENT_DYNCREATE(CStringArray, CObject)
