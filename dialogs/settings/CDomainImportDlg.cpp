// The rejected-domain import window.
#include "dialogs/settings/CDomainImportDlg.h"

#include "corelib/CFileSystem.h"
#include "engine/CConfigZB.h"

namespace {

const int kTemplate = 250;
const int kPath = 1066;
const int kBrowse = 5;
const int kSubDomains = 1296;
const int kList = 1126;
const int kClear = 3;
const int kQuestionTemplate = 251;
const int kQuestionText = 1121;
const int kIgnoreAll = 3;

}  // namespace

CDomainImportDlg::CDomainImportDlg(CWnd* pParent)
    : CKLVDialog(kTemplate, pParent), m_bSubDomains(1), m_pConfig(NULL) {
  BindControl(BIND_CHECK, kSubDomains, &m_bSubDomains);
  BindControl(BIND_TEXT, kPath, &m_strPath);
  SetReadOnly(kPath, 1);
  SetFileButton(kBrowse, kPath, TRUE, "txt", "(*.txt)|*.txt||");
  BindControl(BIND_BUTTON, kClear, NULL);
}

CDomainImportDlg::~CDomainImportDlg() = default;

BOOL CDomainImportDlg::MakeDomainEntry(const CString& line, BOOL bSubDomains, CString& rEntry, CString& rDomain) {
  const int nAt = line.Find('@');
  rDomain = nAt >= 0 ? line.Mid(nAt + 1) : line;
  if (rDomain.Find('.') < 0) return FALSE;
  rEntry = (bSubDomains ? "@*." : "@") + rDomain;
  rEntry.MakeLower();
  return TRUE;
}

void CDomainImportDlg::ClearList() {
  if (CWnd* pList = FindDlgItem(kList)) pList->SendMessage(LB_RESETCONTENT);
}

INT_PTR CDomainImportDlg::AskAboutLine(const CString& domain) {
  CString message = "The domain \"" + domain + "\" does not appear to be a valid domain.";
  CKLVDialog question(kQuestionTemplate, this);
  question.m_Caption = "Import";
  question.BindControl(BIND_STATIC, kQuestionText, &message);
  question.BindControl(BIND_BUTTON, kIgnoreAll, NULL);
  question.SetCloseButton(kIgnoreAll, 0);
  return question.DoModal();
}

void CDomainImportDlg::OnFileChosen(int, const CString& path) {
  UpdateBoundData(FALSE);
  m_strPath = path;
  ClearList();
  CWnd* pList = FindDlgItem(kList);
  CFileSystem files;
  CStringArray lines;
  if (!files.ReadLines(m_strPath, lines)) {
    m_Status.SetText(files.GetStatusText());
    m_Status.ShowError();
    return;
  }
  BOOL bIgnoreAll = FALSE;
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
    CString entry, domain;
    if (MakeDomainEntry(lines[i], m_bSubDomains, entry, domain)) {
      if (pList) pList->SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(entry)));
      continue;
    }
    if (bIgnoreAll) continue;
    const INT_PTR nAnswer = AskAboutLine(domain);
    if (nAnswer == IDCANCEL) break;
    if (nAnswer == kIgnoreAll) bIgnoreAll = TRUE;
  }
}

BOOL CDomainImportDlg::OnApply() {
  CWnd* pList = FindDlgItem(kList);
  const int nCount = pList ? int(pList->SendMessage(LB_GETCOUNT)) : 0;
  if (nCount <= 0) {
    m_Status.SetText("There are no domains listed to import.\nPlease select a text file that contains a list of domains first.");
    m_Status.ShowError();
    return FALSE;
  }
  for (int i = 0; i < nCount; ++i) {
    const int nLength = int(pList->SendMessage(LB_GETTEXTLEN, WPARAM(i)));
    CString text;
    pList->SendMessage(LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(text.GetBuffer(nLength + 1)));
    text.ReleaseBuffer();
    m_pConfig->AddRejectDomain(text);
  }
  ClearList();
  // Import keeps the window open; Done closes it.
  return FALSE;
}

void CDomainImportDlg::OnButton(int nId) {
  if (nId == kClear) ClearList();
}
