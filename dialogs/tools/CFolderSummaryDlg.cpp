// The folder summary: totals, the folder list, recommendations and the CSV export.
#include "dialogs/tools/CFolderSummaryDlg.h"

#include "corelib/CFileSystem.h"
#include "dialogs/tools/ToolSupport.h"
#include "engine/CConfigZB.h"

namespace {
// Presents the counts in m_Stats as totals, as a list with a recommendation for the selected row,
// and as a CSV report. m_Stats and m_strFolderName must be filled before SetupControls, which adds
// up the totals and binds the controls. The list rows hold pointers into m_Stats, so the array
// must not change while the list is in use. GetRecommendation serves both the window and the
// report, so the two give the same advice.
const int kTemplate = 185;
const int kList = 1126;
const int kRecommendation = 1109;
const int kExport = 3;

CString Number(ULONGLONG value) {
  CString text;
  text.Format("%llu", value);
  return text;
}
}  // namespace

CFolderSummaryDlg::CFolderSummaryDlg(CWnd* pParent) : CKLVDialog(kTemplate, pParent), m_pConfig(NULL) {}

CFolderSummaryDlg::~CFolderSummaryDlg() = default;

void CFolderSummaryDlg::SetupControls() {
  BindControl(BIND_LISTVIEW, kList, NULL);
  BindControl(BIND_BUTTON, kExport, NULL);
  // Bytes are summed first and divided once, so the total can exceed the sum of the rows: two
  // folders of 1536 bytes show 1 KB each but 3 KB together.
  ULONGLONG nMessages = 0, nSize = 0, nAttachments = 0, nAttachmentSize = 0;
  for (INT_PTR i = 0; i < m_Stats.GetSize(); ++i) {
    nMessages += ULONGLONG(m_Stats[i].m_nMessages);
    nSize += m_Stats[i].m_nSize;
    nAttachments += ULONGLONG(m_Stats[i].m_nAttachments);
    nAttachmentSize += m_Stats[i].m_nAttachmentSize;
  }
  BindControl(BIND_STATIC, 1178, &m_strFolderName);
  const struct {
    int nId;
    CString text;
  } totals[] = {{1179, Number(nSize / 1024) + " KB"},
                {1181, Number(nMessages)},
                {1180, Number(nAttachmentSize / 1024) + " KB"},
                {1182, Number(nAttachments)}};
  for (const auto& total : totals) {
    BindControl(BIND_STATIC, total.nId, NULL);
    SetControlText(total.nId, total.text);
  }
  AddAnchor(kList, 1, 1, 0, 0);
  AddAnchor(1165, 0, 0, 0, 1);
  AddAnchor(kRecommendation, 1, 1, 0, 1);
  AddAnchor(kExport, 0, 0, 0, 1);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  ShareAnchorHeight(kList);
  ShareAnchorHeight(kRecommendation);
}

void CFolderSummaryDlg::OnFillListCtrl(int nListId, CKLVListCtrl*) {
  if (nListId != kList) return;
  m_List.Attach(GetDlgItem(kList));
  m_List.SetCheckBoxes(FALSE);
  m_List.m_bFitColumns = 1;
  CListColumnSet columns;
  columns.SetSize(4);
  columns.SetColumn(0, LIST_TEXT, "Subfolder", 150);
  columns.SetColumn(1, LIST_INTEGER, "# of Msgs", 90);
  columns.SetColumn(2, LIST_INTEGER, "# of Atts", 90);
  columns.SetColumn(3, LIST_INTEGER, "Size", 90);
  m_List.SetColumns(columns, FALSE);
  for (INT_PTR i = 0; i < m_Stats.GetSize(); ++i) {
    CFolderStats& stats = m_Stats[i];
    // A folder without messages has a record but gets no row; BuildReport leaves out the same
    // folders.
    if (stats.m_nMessages == 0) continue;
    CListRow row(4);
    row.SetCellText(0, stats.m_strPath);
    row.SetCellNumber(1, stats.m_nMessages);
    row.SetCellNumber(2, stats.m_nAttachments);
    // Whole kilobytes, rounded down: 1500 bytes show as 1. Dividing before the cast lets an int
    // hold sizes up to about 2 TB.
    row.SetCellNumber(3, int(stats.m_nSize / 1024));
    // The row carries the address of its record, which OnListItemChanged gets back as pItemData.
    m_List.AddRow(-1, row, &stats, 0, FALSE);
  }
  if (m_List.GetItemCount() > 0) {
    m_List.SelectFirst();
    // The record is taken from row 0 and not from m_Stats[0], which may be a folder without
    // messages and so have no row.
    SetDlgItemText(kRecommendation, GetRecommendation(*static_cast<CFolderStats*>(m_List.GetItemData(0))));
  }
}

void CFolderSummaryDlg::OnListItemChanged(int nListId, CKLVListCtrl*, void* pItemData) {
  if (nListId == kList && pItemData)
    SetDlgItemText(kRecommendation, GetRecommendation(*static_cast<CFolderStats*>(pItemData)));
}

void CFolderSummaryDlg::OnListColumnClick(int nListId, CKLVListCtrl*, NMLISTVIEW* pNotify) {
  if (nListId == kList) m_List.OnColumnClick(reinterpret_cast<NMHDR*>(pNotify));
}

void CFolderSummaryDlg::OnSize(UINT nType, int cx, int cy) {
  CKLVDialog::OnSize(nType, cx, cy);
  // A size message can arrive before OnFillListCtrl has attached the list.
  if (m_List.GetSafeHwnd()) m_List.OnParentSize(nType, cx, cy);
}

CString CFolderSummaryDlg::GetRecommendation(const CFolderStats& stats) const {
  CString text;
  // Without a configuration no folder counts as Inbox or Sent Items, and the general limit of 600
  // messages applies.
  const BOOL bRoleFolder = m_pConfig && (stats.m_EntryID.IsEqual(m_pConfig->m_InboxFolder.m_EntryID) ||
                                         stats.m_EntryID.IsEqual(m_pConfig->m_SentItemsFolder.m_EntryID));
  if (bRoleFolder) {
    // Exactly 250 messages give no advice. An Inbox with 700 gets this text and not the one on
    // monthly folders, since the role is tested first.
    if (stats.m_nMessages > 250)
      text = "You may want to create more Management Rules to move messages from your Inbox and Sent Items folders to "
             "alternative locations... this will improve folder access time and make Outlook perform quicker.";
  } else if (stats.m_nMessages > 600) {
    text = "You may want to consider turning on the option to \"Create Monthly sub folders\".  This will help make "
           "finding information quicker and also allow you to access the folders quicker since Outlook will not have "
           "to index thousands of messages.  You can find the \"Create Monthly sub folders\" option in the Zorbel "
           "Global Settings.";
  }
  // The mask cuts the size down to whole megabytes, so this advice starts at 3 MB: 2.9 MB becomes
  // 2097152, which is not greater, while 3145728 passes. It is added to the advice above, on a new
  // line.
  if ((stats.m_nAttachmentSize & ~ULONGLONG(0xFFFFF)) > 2097152) {
    if (!text.IsEmpty()) text += "\r\n";
    CString counts;
    counts.Format("%d attachments that occupy %llu Megabytes worth of space.", stats.m_nAttachments,
                  stats.m_nAttachmentSize / 1048576);
    text += "Using Kelvanta Annexor can greatly help reduce the size of your mailbox/pst.  Currently this folder "
            "contains " +
            counts;
  }
  if (text.IsEmpty()) text = "No recommendations for this folder.";
  return text;
}

CString CFolderSummaryDlg::QuoteField(const CString& text) {
  CString quoted = text;
  // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
  // too: a"b becomes "a""b".
  quoted.Replace("\"", "\"\"");
  quoted.Replace("\r\n", "\n");
  return "\"" + quoted + "\"";
}

void CFolderSummaryDlg::BuildReport(CStringArray& lines) const {
  lines.RemoveAll();
  lines.Add("Folder Name,Folder Path,Size (Total) in KB,# of Messages,Size (Attachments) in KB,# of Attachments,"
            "Recommendation");
  for (INT_PTR i = 0; i < m_Stats.GetSize(); ++i) {
    const CFolderStats& stats = m_Stats.GetAt(i);
    if (stats.m_nMessages == 0) continue;
    CString numbers;
    // Sizes are 64-bit and need %llu, the counts are int and need %d; a mismatch would misread the
    // arguments after it.
    numbers.Format("%llu,%d,%llu,%d", stats.m_nSize / 1024, stats.m_nMessages, stats.m_nAttachmentSize / 1024,
                   stats.m_nAttachments);
    lines.Add(QuoteField(stats.m_strName) + "," + QuoteField(stats.m_strPath) + "," + numbers + "," +
              QuoteField(GetRecommendation(stats)));
  }
}

void CFolderSummaryDlg::OnButton(int nId) {
  if (nId != kExport) return;
  CFileSystem files;
  CString path;
  BOOL bCancelled = FALSE;
  // A failed or cancelled dialog or an empty path ends the export before the report is built.
  if (!files.ShowSaveFileDialog(path, "csv", "(*.csv)|*.csv||", this, bCancelled) || bCancelled || path.IsEmpty())
    return;
  CStringArray lines;
  BuildReport(lines);
  if (files.WriteLines(path, lines, TRUE, TRUE)) ShowToolInfo(this, "Information exported successfully.");
}
