// A tree of an Exchange organisation, its sites and their servers. Node data are the
// organisation, site and server objects of the directory model, which the tree does not own.
#pragma once

#include "dialogs/framework/CKLVTreeCtrl.h"

class CExchOrg;
class CExchSite;

class CExchTreeCtrl : public CKLVTreeCtrl {
 public:
  CExchTreeCtrl();
  ~CExchTreeCtrl() override;

  // Attaches the tree control and gives each node kind its bitmap.
  BOOL Init(CWnd* pTree, UINT nServerBitmap, UINT nSiteBitmap, UINT nOrgBitmap);
  // The organisation, its sites (or only the filter's) and their servers, sorted by name.
  void Fill(CExchOrg* pOrg);

  CExchSite* m_pSiteFilter;

 private:
  void AddSite(CExchSite* pSite, HTREEITEM hOrg);
};
