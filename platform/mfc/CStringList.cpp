// Run-time class record of CStringList.
#include "platform/mfc/CStringList.h"

IMPLEMENT_DYNCREATE(CStringList, CObject)
