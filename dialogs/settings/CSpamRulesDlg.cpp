// The Spam Rules window.
#include "dialogs/settings/CSpamRulesDlg.h"

#include "dialogs/framework/CKLVProgressDlg.h"
#include "dialogs/settings/CDomainImportDlg.h"
#include "dialogs/settings/RunNowSupport.h"
#include "engine/CConfigZB.h"

namespace {

const int kTemplate = 224;
const int kTab = 1009;
const int kHelp = 1070;
const int kRunNow = 1071;
const int kImport = 1293;
const int kForcedSpam = 1264;
const int kForcedDelete = 1263;
const int kAllIncoming = 1150;
const int kIfEmpty = 1149;
const int kAgeEdit = 1061;
const int kAgeSpin = 1062;
const int kAgeType = 1063;
const int kMainText = 1109;
const int kPageText = 1165;
const int kContent = 1058;
const int kRejectDomains = 1059;
const int kRejectSenders = 1060;
const int kAcceptDomains = 1236;
const int kAcceptSenders = 1232;
const int kRejectDomainsPage = 2;

const int kAddTemplate = 149;
const int kAddEdit = 1066;

// One list page: its page index, list box and buttons.
struct ListPage {
  int nPage;
  int nList;
  int nAdd;
  int nRemove;
  int nModify;
};
const ListPage kListPages[] = {{1, kContent, 1241, 1242, 1243},
                               {2, kRejectDomains, 1244, 1245, 1246},
                               {3, kRejectSenders, 1247, 1248, 1249},
                               {4, kAcceptDomains, 1237, 1238, 1239},
                               {5, kAcceptSenders, 1233, 1234, 1235}};

}  // namespace

CSpamRulesDlg* CSpamRulesDlg::s_pCurrent = NULL;

CSpamRulesDlg::CSpamRulesDlg(HWND hOwner) : CKLVDialog(kTemplate, NULL), m_pConfig(NULL), m_hOwner(hOwner) {
  s_pCurrent = this;
}

CSpamRulesDlg::~CSpamRulesDlg() {
  if (s_pCurrent == this) s_pCurrent = NULL;
}

void CSpamRulesDlg::SetupControls() {
  CConfigZB::SpamSettings& spam = m_pConfig->m_Spam;
  CStringArray* lists[] = {&spam.RejectContent, &spam.RejectDomains, &spam.RejectSenders, &spam.AcceptDomains,
                           &spam.AcceptSenders};

  BindControl(BIND_BUTTON, kHelp, NULL);
  SetHelpButton(kHelp, "ZBHelp\\ZB-SR.htm", this);
  BindControl(BIND_BUTTON, kRunNow, NULL);
  AddTabControl(kTab);
  AddTabPage(kTab, "Main", 225);
  AddTabPage(kTab, "Reject Content", 177);
  AddTabPage(kTab, "Reject Domains", 179);
  AddTabPage(kTab, "Reject Senders", 226);
  AddTabPage(kTab, "Accept Domains", 227);
  AddTabPage(kTab, "Accept Senders", 178);

  // Every page carries the administrator's lock of the spam settings.
  for (int nPage = 0; nPage < 6; ++nPage) {
    BindControl(BIND_CHECK, kForcedSpam, &spam.bAdminForceSpam, 0, kTab, nPage);
    SetInvertDependants(kForcedSpam, kTab, nPage);
    SetControlVisible(kForcedSpam, 0, kTab, nPage);
  }

  // Main.
  m_strMainText =
      "SPAM Rules are processed on your Inbox and can be used in various combinations with each other.  Rejection "
      "conditions can be used in conjunction with Acceptance conditions.  For more information on SPAM rules please "
      "refer to the help file.";
  BindControl(BIND_CHECK, kForcedDelete, &spam.bAdminForceSpamDelete, 0, kTab, 0);
  SetInvertDependants(kForcedDelete, kTab, 0);
  SetControlVisible(kForcedDelete, 0, kTab, 0);
  BindControl(BIND_CHECK, kAllIncoming, &spam.bSpamAllIncoming, kForcedSpam, kTab, 0);
  SetInvertDependants(kAllIncoming, kTab, 0);
  BindControl(BIND_CHECK, kIfEmpty, &spam.bSpamIfEmpty, kAllIncoming, kTab, 0);
  BindControl(BIND_PLACEHOLDER, kAgeEdit, NULL, kForcedDelete, kTab, 0);
  BindControl(BIND_SPIN, kAgeSpin, &spam.nSpamAmount, kForcedDelete, kTab, 0);
  SetRange(kAgeSpin, 0, 1000, kTab, 0);
  BindControl(BIND_COMBO_INDEX, kAgeType, &spam.nSpamType, kForcedDelete, kTab, 0);
  CStringArray units;
  units.Add("hour(s)");
  units.Add("day(s)");
  SetComboStrings(kAgeType, units, kTab, 0);
  BindControl(BIND_STATIC, kMainText, &m_strMainText, 0, kTab, 0);

  // The five lists, locked with the spam settings.
  for (int i = 0; i < 5; ++i) {
    const ListPage& page = kListPages[i];
    BindControl(BIND_LISTBOX, page.nList, lists[i], kForcedSpam, kTab, page.nPage);
    BindControl(BIND_BUTTON, page.nAdd, NULL, kForcedSpam, kTab, page.nPage);
    SetAddStringButton(page.nAdd, kAddTemplate, kAddEdit, page.nList, kTab, page.nPage);
    BindControl(BIND_BUTTON, page.nRemove, NULL, kForcedSpam, kTab, page.nPage);
    SetRemoveStringsButton(page.nRemove, page.nList, kTab, page.nPage);
    BindControl(BIND_BUTTON, page.nModify, NULL, kForcedSpam, kTab, page.nPage);
    SetModifyStringButton(page.nModify, kAddTemplate, kAddEdit, page.nList, kTab, page.nPage);
    AddAnchor(page.nList, 1, 1, 0, 0);
    for (int nId : {page.nAdd, page.nRemove, page.nModify}) AddAnchor(nId, 0, 0, 1, 0);
  }
  BindControl(BIND_BUTTON, kImport, NULL, kForcedSpam, kTab, kRejectDomainsPage);
  AddAnchor(kImport, 0, 0, 1, 0);

  AddAnchor(kTab, 1, 1, 0, 0);
  for (int nId : {kPageText, kMainText}) AddAnchor(nId, 1, 0, 0, 0);
  AddAnchor(1166, 1, 0, 0, 1);
  AddAnchor(kHelp, 0, 0, 0, 1);
  AddAnchor(kRunNow, 0, 0, 0, 1);
  AddAnchor(IDOK, 0, 0, 1, 1);
}

BOOL CSpamRulesDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  CenterOver(m_hOwner ? CWnd::FromHandle(m_hOwner) : NULL, m_pConfig && m_pConfig->m_General.bAlwaysOnTop);
  return bResult;
}

// ---- The lists --------------------------------------------------------------------------------

BOOL CSpamRulesDlg::FindListMaps(int nListId, CMapStringToString** ppAdmin, CMapStringToString** ppRemoved) {
  CConfigZB::SpamSettings& spam = m_pConfig->m_Spam;
  switch (nListId) {
    case kContent: *ppAdmin = &spam.AdminRejectContent; *ppRemoved = &spam.RemovedRejectContent; return TRUE;
    case kRejectDomains: *ppAdmin = &spam.AdminRejectDomains; *ppRemoved = &spam.RemovedRejectDomains; return TRUE;
    case kRejectSenders: *ppAdmin = &spam.AdminRejectSenders; *ppRemoved = &spam.RemovedRejectSenders; return TRUE;
    case kAcceptSenders: *ppAdmin = &spam.AdminAcceptSenders; *ppRemoved = &spam.RemovedAcceptSenders; return TRUE;
    case kAcceptDomains: *ppAdmin = &spam.AdminAcceptDomains; *ppRemoved = &spam.RemovedAcceptDomains; return TRUE;
    default: return FALSE;
  }
}

BOOL CSpamRulesDlg::ValidateEntry(int nListId, CString& text) {
  if (nListId == kRejectDomains || nListId == kAcceptDomains) {
    if (text.IsEmpty() || text[0] != '@') text = "@" + text;
    if (text.Find('*') >= 0) {
      int nDots = 0;
      for (int i = 0; i < text.GetLength(); ++i) nDots += text[i] == '.';
      // The only wildcard is the leading one that stands for the sub-domains.
      const BOOL bValid = text.GetLength() > 2 && text.Left(3) == "@*." && nDots > 1 && text.Find('*', 2) < 0;
      if (!bValid) {
        m_Status.SetText(
            "The domain condition you entered is not valid.  Wildcards can only be used to represent subdomains.  "
            "(Example:  @*.example.com)");
        m_Status.ShowError();
        return FALSE;
      }
    }
  } else if (nListId == kAcceptSenders) {
    if (text.Find('@') < 0) text = "@" + text;
  } else if (nListId == kRejectSenders) {
    if (!text.IsEmpty() && text[0] == '@') {
      m_Status.SetText(
          "The sender you entered is not valid for this type of condition.  To reject an entire domain, use the "
          "'Reject Domains' section.");
      m_Status.ShowError();
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CSpamRulesDlg::OnListAdd(int nListId, CString& text) {
  if (!ValidateEntry(nListId, text)) return FALSE;
  CMapStringToString* pAdmin = NULL;
  CMapStringToString* pRemoved = NULL;
  if (FindListMaps(nListId, &pAdmin, &pRemoved)) {
    CString upper = text;
    upper.MakeUpper();
    pRemoved->RemoveKey(upper);
  }
  return TRUE;
}

BOOL CSpamRulesDlg::OnListModify(int nListId, CString& text) {
  if (!ValidateEntry(nListId, text)) return FALSE;
  RecordAdminEntryRemoved(nListId, text);
  return TRUE;
}

void CSpamRulesDlg::OnListRemove(int nListId, CString& text) { RecordAdminEntryRemoved(nListId, text); }

void CSpamRulesDlg::RecordAdminEntryRemoved(int nListId, const CString& text) {
  CMapStringToString* pAdmin = NULL;
  CMapStringToString* pRemoved = NULL;
  CString upper = text;
  upper.MakeUpper();
  CString value;
  // An administrator's entry the user deleted must not come back with the next merge.
  if (FindListMaps(nListId, &pAdmin, &pRemoved) && pAdmin->Lookup(upper, value)) pRemoved->SetAt(upper, "");
}

// ---- Saving, Run Now and the import -------------------------------------------------------------

BOOL CSpamRulesDlg::OnApply() {
  UpdateBoundData(FALSE);
  if (m_pConfig->WriteAll()) return TRUE;
  m_Status.SetText(m_pConfig->m_Status.GetText());
  m_Status.ShowError();
  return FALSE;
}

void CSpamRulesDlg::OnButton(int nId) {
  if (nId == kRunNow) RunNow();
  else if (nId == kImport) ImportDomains();
}

void CSpamRulesDlg::RunNow() {
  CMapStringToPtr counts;
  counts.SetAt("TOTAL", NULL);
  counts.SetAt("MOVED", NULL);
  NewRunNowProgress(this, 186, &counts, RunNowWorker)->Run();

  CString report = "The 'Run Now' operation has completed.";
  report.AppendFormat("\nTotal number of messages examined: %d", RunNowCount(counts, "TOTAL"));
  report.AppendFormat("\nNumber of messages processed as spam: %d", RunNowCount(counts, "MOVED"));
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  m_Status.SetText(report);
  m_Status.ShowInfo();
}

int CSpamRulesDlg::RunNowWorker(CKLVProgressDlg* pProgress) {
  CSpamRulesDlg* pThis = s_pCurrent;
  if (!pThis || !pThis->m_pConfig) return 1;
  CConfigZB& config = *pThis->m_pConfig;
  CMapStringToPtr* pCounts = static_cast<CMapStringToPtr*>(pProgress->m_pUserData);
  // The pass counts into the configuration; this run's share goes to the window's map.
  const int nTotalBefore = config.GetProgressCount("TOTAL");
  const int nMovedBefore = config.GetProgressCount("MOVED");
  config.ProcessJunkMail(NULL, NULL, NULL, NULL, pProgress);
  if (pCounts) {
    KeepRunNowCount(*pCounts, config, "TOTAL", nTotalBefore);
    KeepRunNowCount(*pCounts, config, "MOVED", nMovedBefore);
  }
  return 1;
}

void CSpamRulesDlg::ImportDomains() {
  // The import adds to the lists as they stand in the window.
  UpdateBoundData(FALSE);
  CDomainImportDlg dlg(this);
  dlg.m_pConfig = m_pConfig;
  dlg.DoModal();
  // The members reach the pages' stored values first, and from there the open page's controls.
  UpdateBoundData(TRUE);
  for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t) {
    CKLVDialog* pPage = m_Tabs[t].m_pOpenPage;
    if (!pPage) continue;
    pPage->UpdateBoundData(TRUE);
    pPage->UpdateData(FALSE);
  }
}
