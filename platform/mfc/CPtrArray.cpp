// Run-time class record of CPtrArray.
#include "platform/mfc/CPtrArray.h"

IMPLEMENT_DYNCREATE(CPtrArray, CObject)
