// The run-time class record of the description line object.
#include "dialogs/framework/CKLVExtraString.h"

IMPLEMENT_DYNCREATE(CKLVExtraString, CObject)
