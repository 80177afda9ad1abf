// The run-time class record of the per-condition list box record.
#include "rules/CKLVRuleExtraListBoxLine.h"

IMPLEMENT_DYNCREATE(CKLVRuleExtraListBoxLine, CObject)
