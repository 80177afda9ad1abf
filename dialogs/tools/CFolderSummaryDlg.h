// The folder examination's summary: the totals, one row per folder with messages, a
// recommendation for the selected folder and the export of the table as a CSV file.
#pragma once

#include "corelib/CIndexedArray.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/tools/CFolderStats.h"

class CConfigZB;

class CFolderSummaryDlg : public CKLVDialog {
 public:
  explicit CFolderSummaryDlg(CWnd* pParent);
  ~CFolderSummaryDlg() override;

  void SetupControls();
  void OnFillListCtrl(int nListId, CKLVListCtrl* pList) override;
  void OnListItemChanged(int nListId, CKLVListCtrl* pList, void* pItemData) override;
  void OnListColumnClick(int nListId, CKLVListCtrl* pList, NMLISTVIEW* pNotify) override;
  void OnSize(UINT nType, int cx, int cy) override;
  void OnButton(int nId) override;
  CString GetRecommendation(const CFolderStats& stats) const;
  // The report's lines, as the text-mode writer takes them: the header and one line per folder
  // with messages.
  void BuildReport(CStringArray& lines) const;
  // Text in double quotes, each double quote inside it doubled and each line break given as
  // "\n", which the text-mode writer turns into the file's one CR LF.
  static CString QuoteField(const CString& text);

  CString m_strFolderName;
  CIndexedArray<CFolderStats> m_Stats;
  CConfigZB* m_pConfig;
  CKLVListCtrl m_List;
};
