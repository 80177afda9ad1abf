// The base of an application's hidden main window: a framework dialog without a parent.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CKLVHiddenAppDialog : public CKLVDialog {
 public:
  explicit CKLVHiddenAppDialog(UINT nTemplateId);
  ~CKLVHiddenAppDialog() override;
};
