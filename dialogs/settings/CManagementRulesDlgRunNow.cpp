// Run Now of the Management Rules window: the chosen rules run at once on a progress window's
// worker thread, while the engine's own cycle is held paused by the window's opener.
#include "dialogs/framework/CKLVProgressDlg.h"
#include "dialogs/settings/CManagementRulesDlg.h"
#include "dialogs/settings/RunNowSupport.h"
#include "engine/CConfigZB.h"
#include "platform/mfc/CMapStringToPtr.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinSync.h"

namespace {

const int kRunNowTemplate = 248;
const int kMainRulesRadio = 1292;
const int kDefaultRulesRadio = 1147;
const int kDebugCheck = 1297;
const int kProgressTemplate = 166;

}  // namespace

void CManagementRulesDlg::RunNow() {
  int nSection = 0;
  int bDebug = 0;
  CKLVDialog choice(kRunNowTemplate, this);
  StoreEnabledFlags();
  UpdateBoundData(FALSE);
  if (!Save()) return;
  choice.BindControl(BIND_CHECK, kDebugCheck, &bDebug);
  choice.BindControl(BIND_RADIO, kMainRulesRadio, &nSection);
  choice.SetRadioValue(kMainRulesRadio, 0);
  choice.BindControl(BIND_RADIO, kDefaultRulesRadio, &nSection);
  choice.SetRadioValue(kDefaultRulesRadio, 1);
  if (choice.DoModal() != IDOK) return;

  CMapStringToPtr params;
  params.SetAt("DEBUG", reinterpret_cast<void*>(INT_PTR(bDebug)));
  params.SetAt("ACTION", &nSection);
  params.SetAt("TOTAL", NULL);
  params.SetAt("MOVED", NULL);
  CKLVProgressDlg* pProgress = NewRunNowProgress(this, kProgressTemplate, &params, RunNowProgressCallback);
  if (bDebug) {
    CString line;
    line.Format("********* Beginning Rules Run Now Process (%d)", nSection);
    m_pConfig->WriteLog(line);
  }
  ::ResetEvent(m_hRunNowDone);
  ::InterlockedExchange(&m_bRunNowRunning, 1);
  m_pRunNowProgress = pProgress;
  pProgress->Run();
  m_pRunNowProgress = NULL;
  ::InterlockedExchange(&m_bRunNowRunning, 0);

  CString report = "The 'Run Now' operation has completed.";
  report.AppendFormat("\nTotal number of messages examined: %d", RunNowCount(params, "TOTAL"));
  report += nSection == 1 ? "\nNumber of messages processed by your Default Rules: "
                          : "\nNumber of messages processed by your Main Rules: ";
  report.AppendFormat("%d", RunNowCount(params, "MOVED"));
  if (bDebug) m_pConfig->WriteLog(report);
  // A session that ended meanwhile took the window with it: nobody is left to tell.
  if (!m_hWnd || !::IsWindow(m_hWnd)) return;
  m_Status.SetText(report);
  m_Status.ShowInfo();
}

int CManagementRulesDlg::RunNowProgressCallback(CKLVProgressDlg* pProgress) {
  CMapStringToPtr* pParams = static_cast<CMapStringToPtr*>(pProgress->m_pUserData);
  void* value = NULL;
  const int nSection = pParams->Lookup("ACTION", value) && value ? *static_cast<int*>(value) : 0;
  const int bDebug = pParams->Lookup("DEBUG", value) ? int(INT_PTR(value)) : 0;
  CManagementRulesDlg* pThis = s_pCurrent;
  int nResult = pThis ? pThis->RunNowWork(pProgress, nSection, bDebug) : 1;
  if (pThis) ::SetEvent(pThis->m_hRunNowDone);
  return nResult;
}

int CManagementRulesDlg::RunNowWork(CKLVProgressDlg* pProgress, int nSection, int bDebug) {
  CConfigZB& config = *m_pConfig;
  CMapStringToPtr* pParams = static_cast<CMapStringToPtr*>(pProgress->m_pUserData);
  // The passes count into the configuration; the run's share goes to the window's map.
  const int nTotalBefore = config.GetProgressCount("TOTAL");
  const int nMovedBefore = config.GetProgressCount("MOVED");
  config.WriteLog(CString("* Rules - Run Now: ") + (nSection == 1 ? " Default Rules" : " Main Rules"));
  if (nSection == 1) {
    config.ProcessDefaultRules(pProgress);
  } else {
    if (bDebug) config.WriteLog("** Refreshing addresses used in rules");
    config.m_RuleList.CollectPeopleAddresses(&config.m_Session);
    if (bDebug) config.WriteLog("** Starting rule processing...");
    config.ProcessRules(pProgress, bDebug);
    if (bDebug) config.WriteLog("** Cleaning up mail folders used by rules...");
    config.m_RuleList.CloseTargetFolders();
  }
  if (pParams) {
    KeepRunNowCount(*pParams, config, "TOTAL", nTotalBefore);
    KeepRunNowCount(*pParams, config, "MOVED", nMovedBefore);
  }
  config.WriteLog("* Done");
  return 1;
}

void CManagementRulesDlg::StopRunNow() {
  if (!CConfigZB::ReadFlag(m_bRunNowRunning)) return;
  if (m_pRunNowProgress) m_pRunNowProgress->OnCancel();
  // The pass still uses the session's objects: whoever ends the session waits for it here,
  // serving this thread's messages, since the pass may still talk to its window.
  while (::WaitForSingleObject(m_hRunNowDone, 10) != WAIT_OBJECT_0) {
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) {
      ::TranslateMessage(&msg);
      ::DispatchMessageA(&msg);
    }
  }
}
