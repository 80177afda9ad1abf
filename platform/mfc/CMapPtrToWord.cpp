// Run-time class record of CMapPtrToWord.
#include "platform/mfc/CMapPtrToWord.h"

IMPLEMENT_DYNCREATE(CMapPtrToWord, CObject)
