// Run-time class record of CMapStringToOb.
#include "platform/mfc/CMapStringToOb.h"

IMPLEMENT_DYNCREATE(CMapStringToOb, CObject)
