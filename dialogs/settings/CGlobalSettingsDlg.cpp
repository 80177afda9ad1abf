// The Global Settings window.
#include "dialogs/settings/CGlobalSettingsDlg.h"

#include "dialogs/settings/CFolderBrowseDlg.h"
#include "engine/CConfigZB.h"

namespace {

const int kTemplate = 133;
const int kTab = 1009;
const int kHelp = 1070;
const int kGeneralPage = 0;
const int kSentReceivedPage = 1;
const int kProcessingPage = 2;
const int kOtherPage = 3;
// General.
const int kForcedOld = 1261;
const int kOldEdit = 1000;
const int kOldSpin = 1003;
const int kOldType = 1004;
const int kOldFolder = 1005;
const int kOldBrowse = 3;
const int kMonthly = 1006;
const int kMonthlyAmount = 1001;
const int kAddresses = 1008;
const int kAddAddress = 5;
const int kRemoveAddresses = 4;
const int kProcessFolders = 1007;
const int kProcessBrowse = 6;
const int kExpire = 1206;
const int kExpireAmount = 1002;
// Sent Received.
const int kForcedNames = 1262;
const int kCreateSentReceived = 1044;
const int kReceivedName = 1010;
const int kSentName = 1011;
const int kPromptReversal = 1012;
// Processing.
const int kWaitType = 1290;
const int kCpuUsage = 1287;

const int kAddTemplate = 149;
const int kAddEdit = 1066;

CStringArray Strings(std::initializer_list<const char*> texts) {
  CStringArray strings;
  for (const char* text : texts) strings.Add(text);
  return strings;
}

// Ignores case, so "@Example.com" and "@example.com" count as the same entry.
BOOL Contains(const CStringArray& list, const CString& entry) {
  for (int i = 0; i < list.GetSize(); ++i)
    if (list[i].CompareNoCase(entry) == 0) return TRUE;
  return FALSE;
}

}  // namespace

// Only stores the owner's handle. The caller has to set m_pConfig before SetupControls, which
// works on it directly.
CGlobalSettingsDlg::CGlobalSettingsDlg(HWND hOwner)
    : CKLVDialog(kTemplate, NULL), m_pConfig(NULL), m_hOwner(hOwner), m_bMonthlyAtOpening(FALSE) {}

CGlobalSettingsDlg::~CGlobalSettingsDlg() = default;

// Binds the controls straight to the fields of the configuration, so there is no separate copy of
// the settings to carry back on OK. The two folder texts are the exception: they are display
// strings built here and refreshed by OnButton.
void CGlobalSettingsDlg::SetupControls() {
  CConfigZB& config = *m_pConfig;
  // A failed read is only logged, and the window still opens with the addresses the configuration
  // holds.
  if (!config.ReadAddresses("")) config.LogStatusText("Reading the e-mail addresses");
  m_bMonthlyAtOpening = config.m_General.bCreateMonthly;
  m_strOldFolderText = config.m_General.DefaultLocFolder.m_strName;
  m_strProcessFoldersText.Empty();
  for (int i = 0; i < config.m_General.ProcessFolders.GetSize(); ++i)
    m_strProcessFoldersText += config.m_General.ProcessFolders[i].m_strName + "; ";
  // Each name was added with "; " after it, so the last two characters go: "Inbox; Projects; "
  // becomes "Inbox; Projects". An empty text has no separator to remove.
  if (!m_strProcessFoldersText.IsEmpty())
    m_strProcessFoldersText = m_strProcessFoldersText.Left(m_strProcessFoldersText.GetLength() - 2);

  BindControl(BIND_BUTTON, kHelp, NULL);
  SetHelpButton(kHelp, "ZBHelp\\ZB-GS.htm", this);
  AddTabControl(kTab);
  // The order of these calls has to match the page constants 0 to 3, because the bindings below
  // address a page by its index.
  AddTabPage(kTab, "General", 130);
  AddTabPage(kTab, "Sent Received", 132);
  AddTabPage(kTab, "Processing", 247);
  AddTabPage(kTab, "Other", 222);

  // General.
  BindControl(BIND_CHECK, kForcedOld, &config.m_Admin.bForceOldMailDays, 0, kTab, kGeneralPage);
  // The check box is hidden and serves as a switch. With its dependants inverted, a set
  // bForceOldMailDays locks the age fields below, and a clear one leaves them open for editing.
  SetInvertDependants(kForcedOld, kTab, kGeneralPage);
  SetControlVisible(kForcedOld, 0, kTab, kGeneralPage);
  // Bound without a variable: the value belongs to the spin control beside it, and the binding
  // makes the edit box follow kForcedOld as well.
  BindControl(BIND_PLACEHOLDER, kOldEdit, NULL, kForcedOld, kTab, kGeneralPage);
  BindControl(BIND_SPIN, kOldSpin, &config.m_General.nDefaultOldAmount, kForcedOld, kTab, kGeneralPage);
  SetRange(kOldSpin, 0, 1000, kTab, kGeneralPage);
  BindControl(BIND_COMBO_INDEX, kOldType, &config.m_General.nDefaultOldType, kForcedOld, kTab, kGeneralPage);
  // The configuration holds the index and not the text: 0 means hours and 1 means days. Changing
  // the order would change the meaning of saved settings.
  SetComboStrings(kOldType, Strings({"hour(s)", "day(s)"}), kTab, kGeneralPage);
  BindControl(BIND_STATIC, kOldFolder, &m_strOldFolderText, 0, kTab, kGeneralPage);
  BindControl(BIND_BUTTON, kOldBrowse, NULL, 0, kTab, kGeneralPage);
  BindControl(BIND_CHECK, kMonthly, &config.m_General.bCreateMonthly, 0, kTab, kGeneralPage);
  BindControl(BIND_NUMBER, kMonthlyAmount, &config.m_General.nCreateMonthlyAmount, kMonthly, kTab, kGeneralPage);
  BindControl(BIND_LISTBOX, kAddresses, &config.m_General.EmailAddresses, 0, kTab, kGeneralPage);
  BindControl(BIND_BUTTON, kAddAddress, NULL, 0, kTab, kGeneralPage);
  SetAddStringButton(kAddAddress, kAddTemplate, kAddEdit, kAddresses, kTab, kGeneralPage);
  BindControl(BIND_BUTTON, kRemoveAddresses, NULL, 0, kTab, kGeneralPage);
  SetRemoveStringsButton(kRemoveAddresses, kAddresses, kTab, kGeneralPage);
  BindControl(BIND_STATIC, kProcessFolders, &m_strProcessFoldersText, 0, kTab, kGeneralPage);
  BindControl(BIND_BUTTON, kProcessBrowse, NULL, 0, kTab, kGeneralPage);
  BindControl(BIND_CHECK, kExpire, &config.m_General.bExpireRules, 0, kTab, kGeneralPage);
  BindControl(BIND_NUMBER, kExpireAmount, &config.m_General.nExpireRulesAmount, kExpire, kTab, kGeneralPage);

  // Sent Received.
  BindControl(BIND_CHECK, kForcedNames, &config.m_Admin.bForceSentReceivedNames, 0, kTab, kSentReceivedPage);
  // The same hidden switch as on the General page, here for the Sent and Received names.
  SetInvertDependants(kForcedNames, kTab, kSentReceivedPage);
  SetControlVisible(kForcedNames, 0, kTab, kSentReceivedPage);
  // The dependence has two levels: kForcedNames governs this box, and this box in turn governs the
  // two name fields.
  BindControl(BIND_CHECK, kCreateSentReceived, &config.m_General.bCreateSentReceived, kForcedNames, kTab,
              kSentReceivedPage);
  BindControl(BIND_TEXT, kReceivedName, &config.m_General.strReceivedName, kCreateSentReceived, kTab,
              kSentReceivedPage);
  BindControl(BIND_TEXT, kSentName, &config.m_General.strSentName, kCreateSentReceived, kTab, kSentReceivedPage);
  BindControl(BIND_CHECK, kPromptReversal, &config.m_General.bPromptReversal, 0, kTab, kSentReceivedPage);

  // Processing.
  BindControl(BIND_COMBO_INDEX, kWaitType, &config.m_General.nMainLoopWaitType, 0, kTab, kProcessingPage);
  // The position is the stored value, from 0 for 30 seconds to 3 for 60 minutes, so a new interval
  // can only go at the end without shifting saved choices.
  SetComboStrings(kWaitType, Strings({"30 seconds", "15 minutes", "30 minutes", "60 minutes"}), kTab,
                  kProcessingPage);
  BindControl(BIND_TRACKBAR, kCpuUsage, &config.m_General.nCpuUsageType, 0, kTab, kProcessingPage);
  SetRange(kCpuUsage, 0, 4, kTab, kProcessingPage);

  // Other.
  const struct {
    int nId;
    BOOL* pValue;
  } checks[] = {{1226, &config.m_General.bSystemTray},       {1227, &config.m_General.bAlwaysOnTop},
                {1271, &config.m_General.bDebugRulesCheck},  {1276, &config.m_General.bDebugRulesProcess},
                {1272, &config.m_General.bDebugClerk},       {1273, &config.m_General.bDebugMonthly},
                {1274, &config.m_General.bDebugGeneral}};
  // These boxes differ only in ID and flag and depend on no other control, so a further one needs
  // just a row in the table.
  for (const auto& check : checks) BindControl(BIND_CHECK, check.nId, check.pValue, 0, kTab, kOtherPage);

  AddAnchor(kTab, 1, 1, 0, 0);
  AddAnchor(kAddresses, 1, 1, 0, 0);
  for (int nId : {kOldFolder, 1191, kReceivedName, kSentName, kPromptReversal, 1282, 1285, 1269})
    AddAnchor(nId, 1, 0, 0, 0);
  AddAnchor(kProcessFolders, 1, 0, 0, 1);
  AddAnchor(kOldBrowse, 0, 0, 1, 0);
  for (int nId : {IDOK, IDCANCEL, kAddAddress, kRemoveAddresses, kProcessBrowse}) AddAnchor(nId, 0, 0, 1, 1);
  for (int nId : {kHelp, kExpire, kExpireAmount, 1210, 1165}) AddAnchor(nId, 0, 0, 0, 1);
}

BOOL CGlobalSettingsDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  // The CWnd that FromHandle returns may be a temporary MFC object, so it is used at once and not
  // kept. Without an owner handle, NULL is passed.
  CenterOver(m_hOwner ? CWnd::FromHandle(m_hOwner) : NULL, m_pConfig && m_pConfig->m_General.bAlwaysOnTop);
  return bResult;
}

BOOL CGlobalSettingsDlg::OnListAdd(int nListId, CString& text) {
  // Mail from the user's own domain is to be accepted; the entry waits for OK, so that Cancel
  // leaves the junk lists as they were.
  const int nAt = text.Find('@');
  if (nListId == kAddresses && nAt >= 0) m_PendingAcceptDomains.Add(text.Mid(nAt));
  return TRUE;
}

// Moves the noted domains into the accepted senders. It compares them with EmailAddresses, so the
// list box contents must already have been transferred to the configuration.
void CGlobalSettingsDlg::AddPendingAcceptDomains() {
  CConfigZB& config = *m_pConfig;
  for (int i = 0; i < m_PendingAcceptDomains.GetSize(); ++i) {
    const CString domain = m_PendingAcceptDomains[i];
    BOOL bListed = FALSE;
    // An address can be added and removed again before OK; its domain counts only if an address in
    // the final list still has it.
    for (int k = 0; k < config.m_General.EmailAddresses.GetSize() && !bListed; ++k) {
      const CString& address = config.m_General.EmailAddresses[k];
      const int nAt = address.Find('@');
      bListed = nAt >= 0 && address.Mid(nAt).CompareNoCase(domain) == 0;
    }
    // This also catches duplicates among the pending entries: after two new addresses at
    // "@example.com", the first pass adds the domain and the second finds it in AcceptSenders.
    if (!bListed || Contains(config.m_Spam.AcceptSenders, domain) || Contains(config.m_Spam.AcceptDomains, domain))
      continue;
    config.m_Spam.AcceptSenders.Add(domain);
    config.WriteLog("Added '" + domain + "' to the accepted senders of the SPAM Rules (an own e-mail address).");
  }
  // Emptied so that another press of OK, after a failed write, does not go through the same
  // entries again.
  m_PendingAcceptDomains.RemoveAll();
}

BOOL CGlobalSettingsDlg::OnApply() {
  // The order matters: the controls are read first, the domains are then worked out from the
  // resulting address list, and WriteAll comes last so that it saves both.
  UpdateBoundData(FALSE);
  AddPendingAcceptDomains();
  if (m_pConfig->WriteAll()) return TRUE;
  m_Status.SetText(m_pConfig->m_Status.GetText());
  m_Status.ShowError();
  return FALSE;
}

void CGlobalSettingsDlg::SetItemText(int nId, const CString& text) {
  if (CWnd* pItem = FindDlgItem(nId)) pItem->SetWindowText(text);
}

void CGlobalSettingsDlg::OnButton(int nId) {
  CConfigZB& config = *m_pConfig;
  if (nId == kOldBrowse) {
    CFolderBrowseDlg dlg(135, this);
    dlg.SetupSingleSelect(&config.m_Session, &config.m_General.DefaultLocFolder);
    // The result needs no test: on Cancel the folder object has not been switched, and the text
    // read from it below is the same as before.
    dlg.DoModal();
    m_strOldFolderText = config.m_General.DefaultLocFolder.m_strName;
    // The bound variable and the control are both set, so they agree without moving the other
    // controls' data.
    SetItemText(kOldFolder, m_strOldFolderText);
  } else if (nId == kProcessBrowse) {
    CFolderBrowseDlg dlg(163, this);
    dlg.SetupMultiSelect(&config.m_Session, &config.m_General.ProcessFolders);
    dlg.DoModal();
    // The joined text has the same form as the one SetupControls builds, with "; " between the
    // names.
    m_strProcessFoldersText = dlg.GetSelectionText();
    SetItemText(kProcessFolders, m_strProcessFoldersText);
  }
}
