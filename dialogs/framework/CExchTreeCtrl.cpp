/*
 * Shows one Exchange organisation with its sites and servers as a three-level tree. Init attaches
 * the control and ties a bitmap to each object class, so it has to run before Fill adds nodes.
 * Each node carries the address of its directory object, which must outlive the tree.
 */
#include "dialogs/framework/CExchTreeCtrl.h"

#include "corelib/CExchOrg.h"
#include "corelib/CExchServer.h"
#include "corelib/CExchSite.h"

CExchTreeCtrl::CExchTreeCtrl() : m_pSiteFilter(NULL) {}

CExchTreeCtrl::~CExchTreeCtrl() = default;

BOOL CExchTreeCtrl::Init(CWnd* pTree, UINT nServerBitmap, UINT nSiteBitmap, UINT nOrgBitmap) {
  if (!Attach(pTree)) return FALSE;
  AddClassImage(nServerBitmap, RUNTIME_CLASS(CExchServer));
  AddClassImage(nSiteBitmap, RUNTIME_CLASS(CExchSite));
  AddClassImage(nOrgBitmap, RUNTIME_CLASS(CExchOrg));
  return TRUE;
}

void CExchTreeCtrl::AddSite(CExchSite* pSite, HTREEITEM hOrg) {
  HTREEITEM hSite = NULL;
  if (!AddItem(pSite, pSite->m_strSiteName, NULL, -1, FALSE, TRUE, &hSite, hOrg)) return;
  for (INT_PTR i = 0; i < pSite->m_Servers.GetSize(); ++i) {
    CExchServer* pServer = &pSite->m_Servers.GetAt(i);
    AddItem(pServer, pServer->m_strServerName, NULL, -1, FALSE, TRUE, NULL, hSite);
  }
  SortChildren(hSite);
}

void CExchTreeCtrl::Fill(CExchOrg* pOrg) {
  HTREEITEM hOrg = NULL;
  if (!pOrg || !AddItem(pOrg, pOrg->m_strName, NULL, -1, FALSE, TRUE, &hOrg, NULL)) return;
  // With a filter set, that one site is added and the organisation's own site list is not read.
  if (m_pSiteFilter) {
    AddSite(m_pSiteFilter, hOrg);
  } else {
    for (INT_PTR i = 0; i < pOrg->m_Sites.GetSize(); ++i) AddSite(&pOrg->m_Sites.GetAt(i), hOrg);
  }
  SortChildren(hOrg);
  Expand(hOrg, TVE_EXPAND);
}
