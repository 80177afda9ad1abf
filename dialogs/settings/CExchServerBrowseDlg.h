// The choice of one Exchange server from the tree of an organisation, its sites and their
// servers. An organisation handed over without sites is read from the directory first.
#pragma once

#include "dialogs/framework/CExchTreeCtrl.h"
#include "dialogs/framework/CKLVDialog.h"

class CExchOrg;
class CExchServer;

class CExchServerBrowseDlg : public CKLVDialog {
 public:
  CExchServerBrowseDlg(CWnd* pParent, UINT nTemplateId, int nTreeId, UINT nServerBitmap, UINT nSiteBitmap,
                       UINT nOrgBitmap, CExchOrg* pOrg);
  ~CExchServerBrowseDlg() override;

  BOOL OnInitDialog() override;
  void OnTreeNotify(int nId, NMHDR* pNotify, LRESULT* pResult) override;
  BOOL OnApply() override;
  virtual void OnTreeSelChanged(HTREEITEM hNew, HTREEITEM hOld);

  int m_nTreeId;
  int m_nTemplate;
  UINT m_nServerBitmap;
  UINT m_nSiteBitmap;
  UINT m_nOrgBitmap;
  CExchTreeCtrl m_Tree;
  CExchOrg* m_pOrg;
  CExchServer* m_pChosenServer;
};
