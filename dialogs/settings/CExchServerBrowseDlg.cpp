/*
 * Lets the user pick one Exchange server from a tree that is filled once, while the dialog opens.
 * OnInitDialog reads the organisation if it holds no sites yet and then hands it to the tree. Tree
 * notifications arrive in OnTreeNotify, which passes selection changes on to OnTreeSelChanged;
 * that method keeps m_pChosenServer up to date and enables OK only while a server is selected.
 */
#include "dialogs/settings/CExchServerBrowseDlg.h"

#include "corelib/CExchOrg.h"
#include "corelib/CExchServer.h"
#include "platform/mfc/CWaitCursor.h"

CExchServerBrowseDlg::CExchServerBrowseDlg(CWnd* pParent, UINT nTemplateId, int nTreeId, UINT nServerBitmap,
                                           UINT nSiteBitmap, UINT nOrgBitmap, CExchOrg* pOrg)
    : CKLVDialog(nTemplateId, pParent),
      m_nTreeId(nTreeId),
      m_nTemplate(int(nTemplateId)),
      m_nServerBitmap(nServerBitmap),
      m_nSiteBitmap(nSiteBitmap),
      m_nOrgBitmap(nOrgBitmap),
      m_pOrg(pOrg),
      m_pChosenServer(NULL) {
  BindControl(BIND_TREEVIEW, nTreeId, NULL);
}

CExchServerBrowseDlg::~CExchServerBrowseDlg() = default;

BOOL CExchServerBrowseDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_Status.SetOwner(this);
  m_Tree.Init(GetDlgItem(m_nTreeId), m_nServerBitmap, m_nSiteBitmap, m_nOrgBitmap);
  ShowWindow(SW_SHOW);
  if (CWnd* pOk = GetDlgItem(IDOK)) pOk->EnableWindow(FALSE);
  {
    CWaitCursor wait;
    if (m_pOrg && m_pOrg->m_Sites.GetSize() == 0) {
      CExchServer server;
      // The chain stops at the first step that fails, so the status text shown below belongs to
      // that step. The tree is filled afterwards either way.
      if (!server.Connect("") || !server.GetOrganization(m_pOrg) || !server.ReadServers(m_pOrg, TRUE)) {
        m_Status.SetText(server.m_Status.GetText());
        m_Status.ShowError();
      }
    }
  }
  m_Tree.Fill(m_pOrg);
  return TRUE;
}

void CExchServerBrowseDlg::OnTreeNotify(int, NMHDR* pNotify, LRESULT* pResult) {
  *pResult = 0;
  if (!pNotify || pNotify->code != TVN_SELCHANGED) return;
  NMTREEVIEWA* pView = reinterpret_cast<NMTREEVIEWA*>(pNotify);
  OnTreeSelChanged(pView->itemNew.hItem, pView->itemOld.hItem);
}

void CExchServerBrowseDlg::OnTreeSelChanged(HTREEITEM hNew, HTREEITEM) {
  if (!hNew) return;
  CObject* pData = static_cast<CObject*>(m_Tree.GetItemData(hNew));
  // A node that is no server gives NULL here: the earlier choice stays in m_pChosenServer, but OK
  // is disabled.
  CExchServer* pServer = dynamic_cast<CExchServer*>(pData);
  if (pServer) m_pChosenServer = pServer;
  if (CWnd* pOk = GetDlgItem(IDOK)) pOk->EnableWindow(pServer != NULL);
}

BOOL CExchServerBrowseDlg::OnApply() { return TRUE; }
