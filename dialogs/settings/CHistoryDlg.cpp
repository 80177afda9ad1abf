/*
 * Shows one history entry at a time in six edits, with a scroll bar to step through the entries.
 * LoadHistory has to run first, with m_pConfig set: it fills m_Entries and declares the totals,
 * the scroll range and the anchors. OnInitDialog then shows entry 0 through OnScrollChange, the
 * method that also answers later moves of the scroll bar.
 */
#include "dialogs/settings/CHistoryDlg.h"

#include "corelib/CFileSystem.h"
#include "corelib/CRegistryKey.h"
#include "corelib/StringUtils.h"
#include "engine/CConfigZB.h"

namespace {

enum {
  kTemplate = 151,
  kFirstField = 1069,  // edits 1069 to 1074 show fields 2 to 7
  kSeparator = 1298,
  kItemNumber = 1215,
  kOldest = 1229,
  kScroller = 1212,
  kRulesTotal = 1213,
  kSpamTotal = 1214,
};

// A key that did not open, or a value that cannot be read, gives "0".
CString TotalText(CRegistryKey& key, LPCTSTR pszName) {
  DWORD dwTotal = 0;
  if (!key.GetKey() || !key.GetDWordValue(pszName, dwTotal)) dwTotal = 0;
  CString text;
  text.Format("%d", int(dwTotal));
  return text;
}

}  // namespace

CHistoryDlg::CHistoryDlg(CWnd* pParent) : CKLVDialog(kTemplate, pParent), m_pConfig(NULL) {}

CHistoryDlg::~CHistoryDlg() = default;

BOOL CHistoryDlg::LoadHistory() {
  CString path = m_pConfig->GetHistoryFileName();
  CFileSystem files;
  BOOL bFound = FALSE;
  // The text about the missing file is for a check that worked and found nothing. When the check
  // itself fails, ReadLines is still tried and its own error text is reported.
  if (files.FileExists(path, bFound) && !bFound) {
    m_Status.SetText(
        "The history file for your mail profile does not yet exist.\nZorbel will create the history file once it "
        "begins moving messages in your management rules or SPAM rules.");
    return FALSE;
  }
  CStringArray lines;
  if (!files.ReadLines(path, lines)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  if (lines.GetSize() == 0) {
    m_Status.SetText("There are no actions recorded for Zorbel.");
    return FALSE;
  }
  m_Entries.RemoveAll();
  // Copied from the last line back, so position 0 holds the last line of the file.
  for (INT_PTR i = lines.GetSize() - 1; i >= 0; --i) m_Entries.Add(lines[i]);

  CRegistryKey key;
  key.Open(HKEY_CURRENT_USER, "Software\\Kelvanta\\Zorbel 6.0\\" + m_pConfig->m_strProfileName, KEY_READ);
  m_strRulesTotal = TotalText(key, "Total Rules Processed");
  m_strSpamTotal = TotalText(key, "Total JunkMail Processed");
  BindControl(BIND_STATIC, kRulesTotal, &m_strRulesTotal);
  BindControl(BIND_STATIC, kSpamTotal, &m_strSpamTotal);
  BindControl(BIND_SCROLLBAR, kScroller, NULL);
  // Scroll positions are indexes into m_Entries: 20 entries give 0 to 19. The empty file has
  // already returned, so the upper end is at least 0.
  SetScrollRange(kScroller, 0, int(m_Entries.GetSize()) - 1);

  AddAnchor(kFirstField, 1, 0, 0, 0);
  for (int nId = kFirstField + 1; nId <= kFirstField + 5; ++nId) AddAnchor(nId, 0, 0, 0, 0);
  AddAnchor(kSeparator, 0, 0, 0, 0);
  AddAnchor(kScroller, 0, 0, 0, 0);
  AddAnchor(kOldest, 0, 0, 1, 0);
  AddAnchor(kItemNumber, 0, 0, 0, 0);
  AddAnchor(IDCANCEL, 0, 0, 1, 1);
  return TRUE;
}

BOOL CHistoryDlg::OnInitDialog() {
  CKLVDialog::OnInitDialog();
  OnScrollChange(kScroller, 0);
  return TRUE;
}

int CHistoryDlg::OnScrollChange(int nId, int nPosition) {
  if (nId != kScroller || nPosition < 0 || nPosition >= m_Entries.GetSize()) return 0;
  CStringArray fields;
  SplitString(m_Entries[nPosition], "$$$", fields);
  for (int i = 0; i < 6; ++i) {
    // Fields 0 and 1 of an entry are not shown. A short entry clears the edits it has no field
    // for, so nothing of the previous entry stays: with five fields, edits 1069 to 1071 show
    // fields 2 to 4 and 1072 to 1074 become empty.
    const INT_PTR nField = i + 2;
    if (CWnd* pEdit = GetDlgItem(kFirstField + i)) pEdit->SetWindowText(nField < fields.GetSize() ? fields[nField] : CString());
  }
  CString number;
  number.Format("item # %d", nPosition + 1);
  if (CWnd* pNumber = GetDlgItem(kItemNumber)) pNumber->SetWindowText(number);
  return 0;
}
