// The command dispatcher of the tray application: every command, from Outlook or from the tray
// icon's menu, runs here by its "Command Index", one command window at a time.
#include <cstring>

#include "corelib/StringUtils.h"
#include "dialogs/settings/CClerkSettingsDlg.h"
#include "dialogs/settings/CGlobalSettingsDlg.h"
#include "dialogs/settings/CManagementRulesDlg.h"
#include "dialogs/settings/CSpamRulesDlg.h"
#include "dialogs/tools/CManagementToolsDlg.h"
#include "engine/tray/CProcessorApp.h"
#include "platform/mfc/CSingleLock.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinWindows.h"

namespace {

// Command indices; they are also the ids of the tray icon's menu items.
enum {
  kCmdGlobalSettings = 1,
  kCmdClerkSettings = 2,
  kCmdManagementRules = 3,
  kCmdManagementTools = 4,
  kCmdStopProcessing = 5,
  kCmdStartProcessing = 6,
  kCmdAddToSpamRules = 7,
  kCmdCreateManagementRule = 8,
  kCmdAccelerateRule = 9,
  kCmdMoveToDefault = 10,
  kCmdSpamRules = 11,
  kCmdExamineRules = 15,
  kCmdExamineSpamRules = 16,
  kCmdMarkForExamination = 17,
};

// The engine's start-pass codes the settings windows ask for.
const int kStartPassClerk = 3;
const int kStartPassMonthly = 4;

// Icon resources of the tray icon: processing, and stopped by the user.
const int kIconRunning = 179;
const int kIconStopped = 181;

// Shows one settings window owned by Outlook's window on the profile's configuration object.
template <class TDialog>
INT_PTR ShowSettingsWindow(HWND hOwner, CConfigZB* pConfig) {
  TDialog dlg(hOwner);
  dlg.m_pConfig = pConfig;
  dlg.SetupControls();
  return dlg.DoModal();
}

}  // namespace

void CProcessorApp::DispatchCommand(CommandMap& map, int nContext) {
  CString index;
  if (!map.Lookup(CMDKEY_COMMAND_INDEX, index)) return;
  int nIndex = DigitsToNumber(index, 1);
  // Outside senders may deliver texts but start no command.
  if (nContext == CMD_CONTEXT_DIRECT) return;
  WriteLog("* Command: " + index);
  // The examinations open no command window, so they may run beside one.
  BOOL bExamination = nIndex == kCmdExamineRules || nIndex == kCmdExamineSpamRules || nIndex == kCmdMarkForExamination;
  if (!bExamination && RefuseWhileCommandWindowOpen()) return;

  // The commands on Outlook's selection use the configuration's objects (rules, folders,
  // status, counters, session) at once: the worker first finishes the message it is on. The
  // settings windows pause it as before.
  BOOL bMessageCommand = (nIndex >= kCmdAddToSpamRules && nIndex <= kCmdMoveToDefault) || bExamination;
  CConfigZB* pHeld = bMessageCommand ? m_pConfig : NULL;
  if (!HoldEngine(pHeld)) return;
  BOOL bOutlookToTop = FALSE;
  switch (nIndex) {
    case kCmdGlobalSettings:
      ShowGlobalSettings();
      break;
    case kCmdClerkSettings:
      ShowClerkSettings();
      break;
    case kCmdManagementRules:
      ShowManagementRules();
      break;
    case kCmdManagementTools:
      ShowManagementTools();
      break;
    case kCmdStopProcessing:
      StopProcessing();
      break;
    case kCmdStartProcessing:
      StartProcessing();
      RequestEngineRestart();
      break;
    case kCmdAddToSpamRules:
      AddToSpamRules(map);
      bOutlookToTop = TRUE;
      break;
    case kCmdCreateManagementRule:
      CreateManagementRule(map, FALSE);
      bOutlookToTop = TRUE;
      break;
    case kCmdAccelerateRule:
      AccelerateRule(map);
      bOutlookToTop = TRUE;
      break;
    case kCmdMoveToDefault:
      MoveToDefault(map);
      bOutlookToTop = TRUE;
      break;
    case kCmdSpamRules:
      ShowSpamRules();
      break;
    case kCmdExamineRules:
      ExamineAgainstRules(map);
      break;
    case kCmdExamineSpamRules:
      ExamineAgainstSpamRules(map);
      break;
    case kCmdMarkForExamination:
      MarkForExamination(map);
      break;
    default:
      break;
  }
  ReleaseEngine(pHeld);
  // The message commands leave the user where the selection was made.
  if (bOutlookToTop && m_hOutlookWnd) ::BringWindowToTop(m_hOutlookWnd);
  WriteLog("* Command Complete");
}

BOOL CProcessorApp::RefuseWhileCommandWindowOpen() {
  HWND hLast = NULL;
  {
    CSingleLock lock(&m_DialogsLock, TRUE);
    hLast = m_hLastCommandWnd;
  }
  // A stale handle is harmless: it is asked whether it is still a window first.
  if (!hLast || !::IsWindow(hLast)) return FALSE;
  char title[256] = {0};
  if (::GetWindowTextA(hLast, title, sizeof(title)) <= 0) return FALSE;
  WINDOWPLACEMENT placement;
  memset(&placement, 0, sizeof(placement));
  placement.length = sizeof(placement);
  if (::GetWindowPlacement(hLast, &placement) && placement.showCmd == SW_SHOWMINIMIZED)
    ::ShowWindow(hLast, SW_RESTORE);
  ::BringWindowToTop(hLast);
  ::SetForegroundWindow(hLast);
  ::MessageBoxA(hLast,
                CString("The window for '") + title +
                    "' is still in use.\nPlease close this window before selecting other Zorbel commands.",
                "Zorbel", MB_ICONWARNING);
  return TRUE;
}

// ---- Settings commands ----------------------------------------------------------------------

void CProcessorApp::ShowGlobalSettings() {
  if (!PauseEngine()) return;
  BOOL bMonthlyBefore = m_pConfig->m_General.bCreateMonthly;
  if (ShowSettingsWindow<CGlobalSettingsDlg>(m_hOutlookWnd, m_pConfig) == IDOK) {
    // Monthly folders just switched on are made at once rather than after the other passes.
    if (!bMonthlyBefore && m_pConfig->m_General.bCreateMonthly) SetEngineStartPass(kStartPassMonthly);
    if (m_IconData.hWnd) ::Shell_NotifyIconA(m_pConfig->m_General.bSystemTray ? NIM_DELETE : NIM_ADD, &m_IconData);
    m_pConfig->BuildOwnAddressMap();
  }
  ContinueEngine();
}

void CProcessorApp::ShowClerkSettings() {
  if (!PauseEngine()) return;
  int nPromptTypeBefore = m_pConfig->m_Clerk.nPromptType;
  BOOL bAccepted = ShowSettingsWindow<CClerkSettingsDlg>(m_hOutlookWnd, m_pConfig) == IDOK;
  int nPromptType = m_pConfig->m_Clerk.nPromptType;
  if (bAccepted && nPromptType > 0 && nPromptType != nPromptTypeBefore) SetEngineStartPass(kStartPassClerk);
  RequestEngineRestart();
  ContinueEngine();
}

void CProcessorApp::ShowManagementRules() {
  if (!PauseEngine()) return;
  WriteLog("Displaying Management Rules window...");
  ShowSettingsWindow<CManagementRulesDlg>(m_hOutlookWnd, m_pConfig);
  WriteLog("Management Rules window closed");
  RequestEngineRestart();
  ContinueEngine();
}

void CProcessorApp::ShowSpamRules() {
  if (!PauseEngine()) return;
  ShowSettingsWindow<CSpamRulesDlg>(m_hOutlookWnd, m_pConfig);
  RequestEngineRestart();
  ContinueEngine();
}

void CProcessorApp::ShowManagementTools() {
  // The tools change folders and messages wholesale, so the engine stops rather than pauses; the
  // window opens once the worker has left, as its import replaces what a pass holds.
  if (!StopEngine()) {
    ShowEngineBusy();
    return;
  }
  ShowSettingsWindow<CManagementToolsDlg>(m_hOutlookWnd, m_pConfig);
  StartEngine();
}

void CProcessorApp::StopProcessing() {
  if (!m_pConfig) return;
  InterlockedExchange(&m_pConfig->m_bUserStopped, TRUE);
  StopEngine();
  m_IconData.hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIconStopped));
  if (m_IconData.hWnd) ::Shell_NotifyIconA(NIM_MODIFY, &m_IconData);
}

void CProcessorApp::StartProcessing() {
  // An engine that stopped for another reason is not the user's to start.
  if (!m_pConfig || !CConfigZB::ReadFlag(m_pConfig->m_bUserStopped)) return;
  InterlockedExchange(&m_pConfig->m_bUserStopped, FALSE);
  StartEngine();
  m_IconData.hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(kIconRunning));
  if (m_IconData.hWnd) ::Shell_NotifyIconA(NIM_MODIFY, &m_IconData);
}
