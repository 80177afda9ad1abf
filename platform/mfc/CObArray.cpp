// Run-time class record of CObArray.
#include "platform/mfc/CObArray.h"

IMPLEMENT_DYNCREATE(CObArray, CObject)
