// Fills the list box when the dialog opens and reads its selection on OK.
#include "corelib/CFileChooserDlg.h"

CFileChooserDlg::CFileChooserDlg(UINT nTemplateId, UINT nListId, const CStringArray& names, CString& strChosen,
                                 CWnd* pParent)
    : CDialog(nTemplateId, pParent), m_nListId(nListId), m_Names(names), m_strChosen(strChosen) {}

BOOL CFileChooserDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CListBox list;
  if (!list.Attach(::GetDlgItem(m_hWnd, int(m_nListId)))) return TRUE;
  list.ResetContent();
  for (INT_PTR i = 0; i < m_Names.GetSize(); ++i) {
    int nIndex = list.AddString(m_Names[i]);
    if (m_Names[i].CompareNoCase(m_strChosen) == 0) list.SetCurSel(nIndex);
  }
  list.Detach();
  return TRUE;
}

void CFileChooserDlg::OnOK() {
  CListBox list;
  if (list.Attach(::GetDlgItem(m_hWnd, int(m_nListId)))) {
    int nSelected = list.GetCurSel();
    if (nSelected != LB_ERR) list.GetText(nSelected, m_strChosen);
    list.Detach();
  }
  CDialog::OnOK();
}
