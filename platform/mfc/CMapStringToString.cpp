// Run-time class record of CMapStringToString.
#include "platform/mfc/CMapStringToString.h"

IMPLEMENT_DYNCREATE(CMapStringToString, CObject)
