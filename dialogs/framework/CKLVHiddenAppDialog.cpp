// The hidden application window base.
#include "dialogs/framework/CKLVHiddenAppDialog.h"

CKLVHiddenAppDialog::CKLVHiddenAppDialog(UINT nTemplateId) : CKLVDialog(nTemplateId, NULL) {}

CKLVHiddenAppDialog::~CKLVHiddenAppDialog() = default;
