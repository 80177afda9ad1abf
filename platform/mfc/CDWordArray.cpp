// Run-time class record of CDWordArray.
#include "platform/mfc/CDWordArray.h"

IMPLEMENT_DYNCREATE(CDWordArray, CObject)
