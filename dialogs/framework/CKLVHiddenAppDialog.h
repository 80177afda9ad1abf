// The base of an application's hidden main window: a framework dialog without a parent. It
// marks that window: minimising a dialog never minimises it, and restoring a chain of owner
// windows stops below it.
#pragma once

#include "dialogs/framework/CKLVDialog.h"

class CKLVHiddenAppDialog : public CKLVDialog {
  DECLARE_DYNCREATE(CKLVHiddenAppDialog)

 public:
  CKLVHiddenAppDialog() : CKLVHiddenAppDialog(0) {}
  explicit CKLVHiddenAppDialog(UINT nTemplateId);
  ~CKLVHiddenAppDialog() override;
};
