// The Interactive Clerk settings window.
#include "dialogs/settings/CClerkSettingsDlg.h"

#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVProgressDlg.h"
#include "dialogs/settings/RunNowSupport.h"
#include "engine/CConfigZB.h"
#include "platform/mfc/CMapStringToPtr.h"

namespace {

const int kTemplate = 142;
const int kPromptRead = 1011;
const int kAmountEdit = 1012;
const int kAmountSpin = 1013;
const int kNoPrompt = 1014;
const int kPrompt = 1015;
const int kAutomatic = 1019;
const int kLimit = 1016;
const int kLimitEdit = 1017;
const int kLimitSpin = 1018;
const int kLimitLabel = 1020;
const int kAdvanced = 3;
const int kRunNow = 6;
const int kHelp = 1070;

const int kAdvancedTemplate = 235;
const int kRemoveBrackets = 1272;
const int kReverseAsk = 1015;
const int kReverseAdd = 1019;
const int kReverseNone = 1017;

const int kProgressTemplate = 166;
const int kAutomaticType = 2;

}  // namespace

CClerkSettingsDlg* CClerkSettingsDlg::s_pCurrent = NULL;

CClerkSettingsDlg::CClerkSettingsDlg(HWND hOwner)
    : CKLVDialog(kTemplate, NULL),
      m_pConfig(NULL),
      m_hOwner(hOwner),
      m_nPromptTypeAtOpening(0),
      m_nAutoReverseType(0),
      m_bAutoRemoveBrackets(0) {
  s_pCurrent = this;
}

CClerkSettingsDlg::~CClerkSettingsDlg() {
  if (s_pCurrent == this) s_pCurrent = NULL;
}

void CClerkSettingsDlg::SetupControls() {
  CConfigZB::ClerkSettings& clerk = m_pConfig->m_Clerk;
  m_nPromptTypeAtOpening = clerk.nPromptType;
  m_nAutoReverseType = clerk.nAutoReverseType;
  m_bAutoRemoveBrackets = clerk.bAutoRemoveBrackets;

  BindControl(BIND_CHECK, kPromptRead, &clerk.bPromptRead);
  BindControl(BIND_PLACEHOLDER, kAmountEdit, NULL);
  BindControl(BIND_SPIN, kAmountSpin, &clerk.nPromptAmount);
  SetRange(kAmountSpin, 1, 1000);
  const struct {
    int nId;
    int nValue;
  } radios[] = {{kNoPrompt, 0}, {kPrompt, 1}, {kAutomatic, kAutomaticType}};
  for (const auto& radio : radios) {
    BindControl(BIND_RADIO, radio.nId, &clerk.nPromptType);
    SetRadioValue(radio.nId, radio.nValue);
  }
  BindControl(BIND_CHECK, kLimit, &clerk.bPromptLimit, kPrompt);
  BindControl(BIND_PLACEHOLDER, kLimitEdit, NULL, kPrompt);
  BindControl(BIND_SPIN, kLimitSpin, &clerk.nPromptLimitAmount, kPrompt);
  SetRange(kLimitSpin, 1, 1000);
  BindControl(BIND_PLACEHOLDER, kLimitLabel, NULL, kPrompt);
  BindControl(BIND_BUTTON, kAdvanced, NULL, kAutomatic);
  BindControl(BIND_BUTTON, kRunNow, NULL, kAutomatic);
  BindControl(BIND_BUTTON, kHelp, NULL);
  SetHelpButton(kHelp, "ZBHelp\\ZB-IC.htm", this);
}

BOOL CClerkSettingsDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  CenterOver(m_hOwner ? CWnd::FromHandle(m_hOwner) : NULL, m_pConfig->m_General.bAlwaysOnTop);
  return bResult;
}

void CClerkSettingsDlg::OnButton(int nId) {
  if (nId == kAdvanced) ShowAdvanced();
  else if (nId == kRunNow) RunNow();
}

void CClerkSettingsDlg::ShowAdvanced() {
  // The framework writes the working copies only when the Advanced window commits on OK.
  CKLVDialog advanced(kAdvancedTemplate, this);
  advanced.BindControl(BIND_CHECK, kRemoveBrackets, &m_bAutoRemoveBrackets);
  const struct {
    int nId;
    int nValue;
  } radios[] = {{kReverseAsk, 1}, {kReverseAdd, 2}, {kReverseNone, 0}};
  for (const auto& radio : radios) {
    advanced.BindControl(BIND_RADIO, radio.nId, &m_nAutoReverseType);
    advanced.SetRadioValue(radio.nId, radio.nValue);
  }
  advanced.DoModal();
}

BOOL CClerkSettingsDlg::OnApply() {
  UpdateBoundData(FALSE);
  m_pConfig->m_Clerk.bAutoRemoveBrackets = m_bAutoRemoveBrackets;
  m_pConfig->m_Clerk.nAutoReverseType = m_nAutoReverseType;
  if (m_pConfig->WriteAll()) return TRUE;
  m_Status.SetText(m_pConfig->m_Status.GetText());
  m_Status.ShowError();
  return FALSE;
}

void CClerkSettingsDlg::RunNow() {
  m_Status.SetText(
      "Are you sure you want to examine your Inbox and Sent Items e-mail and automatically create mail folders and "
      "Management Rules?");
  if (m_Status.AskYesNo() != IDYES) return;
  CMapStringToPtr counts;
  counts.SetAt("CREATED", NULL);
  counts.SetAt("TOTAL", NULL);
  // The run's values are read here, before the work starts: the work must not need this
  // thread, which may be waiting for it.
  CClerkRunSettings run = RunNowSettings();
  CKLVProgressDlg* pProgress = NewRunNowProgress(this, kProgressTemplate, &counts, RunNowWorker);
  pProgress->m_pUserData2 = &run;
  pProgress->Run();

  const int nCreated = RunNowCount(counts, "CREATED");
  CString report = "The 'Run Now' operation has completed.";
  report.AppendFormat("\nTotal number of messages examined: %d", RunNowCount(counts, "TOTAL"));
  report.AppendFormat("\nNumber of new Management Rules created: %d", nCreated);
  m_Status.SetText(report);
  m_Status.ShowInfo();
  if (nCreated != 0 && !m_pConfig->WriteManagementRules("")) {
    m_Status.SetText(m_pConfig->m_Status.GetText());
    m_Status.ShowWarning(FALSE);
  }
}

int CClerkSettingsDlg::RunNowWorker(CKLVProgressDlg* pProgress) {
  return s_pCurrent ? s_pCurrent->RunNowWork(pProgress) : 1;
}

CClerkRunSettings CClerkSettingsDlg::RunNowSettings() const {
  // The threshold as it stands in the window, saved or not.
  char amount[32] = {0};
  ::GetDlgItemTextA(m_hWnd, kAmountEdit, amount, sizeof(amount));
  // The run's own values: the configuration, and so its files, keep the saved ones.
  CClerkRunSettings run = m_pConfig->GetClerkRunSettings();
  run.nPromptAmount = TextToNumber(amount);
  run.nPromptType = kAutomaticType;
  run.nAutoReverseType = m_nAutoReverseType;
  run.bAutoRemoveBrackets = m_bAutoRemoveBrackets;
  return run;
}

int CClerkSettingsDlg::RunNowWork(CKLVProgressDlg* pProgress) {
  CConfigZB& config = *m_pConfig;
  config.WriteLog("* Clerk - Automatic Run Now");
  const CClerkRunSettings& run = *static_cast<const CClerkRunSettings*>(pProgress->m_pUserData2);
  const int nTotalBefore = config.GetProgressCount("TOTAL");
  const int nCreatedBefore = config.GetProgressCount("CREATED");
  config.ProcessClerk(pProgress, &run);
  CMapStringToPtr* pCounts = static_cast<CMapStringToPtr*>(pProgress->m_pUserData);
  KeepRunNowCount(*pCounts, config, "TOTAL", nTotalBefore);
  KeepRunNowCount(*pCounts, config, "CREATED", nCreatedBefore);
  config.WriteLog("* Done");
  return 1;
}
