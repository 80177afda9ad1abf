// The hidden application window base.
#include "dialogs/framework/CKLVHiddenAppDialog.h"

// Supplies the run-time class record and a constructor that passes no parent.
IMPLEMENT_DYNCREATE(CKLVHiddenAppDialog, CKLVDialog)

CKLVHiddenAppDialog::CKLVHiddenAppDialog(UINT nTemplateId) : CKLVDialog(nTemplateId, NULL) {}

CKLVHiddenAppDialog::~CKLVHiddenAppDialog() = default;
