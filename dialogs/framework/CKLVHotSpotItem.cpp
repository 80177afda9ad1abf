// The run-time class record of the hot-spot list box's items.
#include "dialogs/framework/CKLVHotSpotItem.h"

IMPLEMENT_DYNAMIC(CKLVHotSpotItem, CObject)
