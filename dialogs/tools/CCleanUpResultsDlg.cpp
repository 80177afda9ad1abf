// The Clean Up wizard's results window.
#include "dialogs/tools/CCleanUpResultsDlg.h"

namespace {
// Shows three message counts and two lists that share one set of columns. The owner sets the
// counts first and calls SetupControls before DoModal; the columns are made later, when the
// framework asks for each list to be filled.
const int kTemplate = 156;
const int kExport = 3;
}  // namespace

CCleanUpResultsDlg::CCleanUpResultsDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent), m_pConfig(NULL), m_nInboxMessages(0), m_nSentMessages(0), m_nCategorised(0) {}

CCleanUpResultsDlg::~CCleanUpResultsDlg() = default;

// The counts are turned into text here, so a count changed afterwards does not show. With 12 Inbox
// messages the first line reads "Number of Messages - Inbox: 12".
void CCleanUpResultsDlg::SetupControls() {
  const struct {
    int nId;
    const char* pszLabel;
    int nCount;
  } counts[] = {{1090, "Number of Messages - Inbox: ", m_nInboxMessages},
                {1091, "Number of Messages - Sent Items: ", m_nSentMessages},
                {1092, "Number of Messages with Categories: ", m_nCategorised}};
  for (const auto& count : counts) {
    CString text;
    text.Format("%s%d", count.pszLabel, count.nCount);
    BindControl(BIND_STATIC, count.nId, NULL);
    SetControlText(count.nId, text);
  }
  BindControl(BIND_LISTVIEW, 1096, NULL);
  BindControl(BIND_LISTVIEW, 1097, NULL);
  BindControl(BIND_BUTTON, kExport, NULL);
}

void CCleanUpResultsDlg::OnFillListCtrl(int nListId, CKLVListCtrl*) {
  m_List.Attach(GetDlgItem(nListId));
  CListColumnSet columns;
  // The size comes first because the calls below fill columns 0 to 5 by index.
  columns.SetSize(6);
  columns.SetColumn(0, LIST_TEXT, "Received From", 100);
  columns.SetColumn(1, LIST_INTEGER, "# of Msgs", 100);
  columns.SetColumn(2, LIST_INTEGER, "# with Cat.", 100);
  columns.SetColumn(3, LIST_TEXT, "Common Subject", 100);
  columns.SetColumn(4, LIST_DATETIME, "Oldest", 100);
  columns.SetColumn(5, LIST_DATETIME, "Newest", 100);
  m_List.SetColumns(columns, FALSE);
}

// The report has nothing to export yet.
void CCleanUpResultsDlg::OnButton(int) {}
