// The dialog that offers a folder's files of chosen types in a single-selection list box and gives
// back the name selected when the user presses OK.
#pragma once

#include "platform/mfc/Afx.h"
#include "platform/mfc/CListBox.h"

class CFileChooserDlg : public CDialog {
 public:
  // strChosen is selected when the dialog opens and receives the selected name on OK.
  CFileChooserDlg(UINT nTemplateId, UINT nListId, const CStringArray& names, CString& strChosen, CWnd* pParent);

 protected:
  BOOL OnInitDialog() override;
  void OnOK() override;

 private:
  UINT m_nListId;
  const CStringArray& m_Names;
  CString& m_strChosen;
};
