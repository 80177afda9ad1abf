// Construction, start-up, idle check and destruction of the tray application, and the routing
// of command texts.
#include "engine/tray/CProcessorApp.h"

#include <cstring>

#include "corelib/CRegistryKey.h"
#include "corelib/CSystemInfo.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/settings/CDirBrowseDlg.h"
#include "dialogs/settings/CMailFolderPickerDlg.h"
#include "dialogs/settings/CStartupWizard.h"
#include "rules/CKLVRule.h"
#include "platform/mapi/MapiCore.h"
#include "platform/win/WinFiles.h"
#include "platform/mfc/CSingleLock.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"

namespace {

const char kAdminExeName[] = "KLVSZBADMIN";
const int kWatchTurns = 120;
const DWORD kWatchInterval = 500;

// The folder browse dialog's resources: template, tree, path edit and New button, the 13 tree
// images, the New-folder template and its two controls.
const int kDirBrowseResources[20] = {212, 1010, 1109, 1023, 205, 201, 202, 204, 199, 206,
                                     207, 210, 208, 211, 200, 203, 209, 213, 1205, 1066};

// Templates of the command windows that are tracked while open: Global Settings, Interactive
// Clerk settings, Management Rules, the Management Tools hub, the two clerk prompts, Add to
// SPAM Rules (both forms) and Spam Rules.
const UINT kTrackedTemplates[] = {133, 142, 143, 218, 182, 183, 190, 242, 224};

BOOL IsTrackedTemplate(UINT nTemplateId) {
  for (UINT id : kTrackedTemplates)
    if (id == nTemplateId) return TRUE;
  return FALSE;
}

typedef DWORD (*GetModuleFileNameExAProc)(HANDLE hProcess, HMODULE hModule, LPSTR pszFileName, DWORD nSize);

// Whether the window belongs to a running Outlook: the image of its process ends in
// "OUTLOOK.EXE" (letter case ignored). Any window of another program is refused, so a sender
// cannot choose the owner of the program's windows.
BOOL IsOutlookWindow(HWND hWnd) {
  DWORD pid = 0;
  if (!::IsWindow(hWnd) || !::GetWindowThreadProcessId(hWnd, &pid) || !pid) return FALSE;
  HMODULE hPsapi = ::LoadLibraryA("PSAPI.DLL");
  if (!hPsapi) return FALSE;
  BOOL bOutlook = FALSE;
  GetModuleFileNameExAProc pGetName = (GetModuleFileNameExAProc)::GetProcAddress(hPsapi, "GetModuleFileNameExA");
  HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, pid);
  if (pGetName && hProcess) {
    char path[MAX_PATH + 1] = {0};
    if (pGetName(hProcess, NULL, path, MAX_PATH)) {
      CString image = path;
      image.MakeUpper();
      bOutlook = image.Right(11) == "OUTLOOK.EXE";
    }
  }
  if (hProcess) ::CloseHandle(hProcess);
  ::FreeLibrary(hPsapi);
  return bOutlook;
}

}  // namespace

CProcessorApp::CProcessorApp()
    : m_bAdminEdition(FALSE),
      m_hLastCommandWnd(NULL),
      m_hOutlookWnd(NULL),
      m_pConfig(NULL),
      m_LastServerCheck(0),
      m_nRefreshCount(0),
      m_bRefreshDeferred(FALSE),
      m_hInstanceLock(INVALID_HANDLE_VALUE),
      m_pWatchThread(NULL),
      m_hWatchStop(NULL) {
  memset(&m_IconData, 0, sizeof(m_IconData));
  m_pConfig = new CConfigZB;
  m_bAdminEdition = FALSE;
  m_hLastCommandWnd = NULL;
  m_hOutlookWnd = NULL;
  m_strInstallFolder = CRegistryKey::GetAppPath("Kelvanta");
  CDirBrowseDlg::SetResourceIds(kDirBrowseResources);
  // The folder buttons of every window open the folder browse windows through these.
  CMailFolderPickerDlg::InstallFolderPickers();
  CKLVDialog::SetGlobalHooks(DialogOpenedCallback, DialogClosedCallback);
  CKLVRule::SetMoveCallback(RuleMovedCallback);
  InstallConfigHooks(m_pConfig);
  m_nRefreshCount = 0;
  m_hWatchStop = ::CreateEventA(NULL, TRUE, FALSE, NULL);
}

CProcessorApp::~CProcessorApp() {
  if (m_pWatchThread) {
    // The watcher leaves at once when told; one that still runs keeps its object.
    ::SetEvent(m_hWatchStop);
    if (::WaitForSingleObject(m_pWatchThread->m_hThread, 10 * kWatchInterval) == WAIT_OBJECT_0) delete m_pWatchThread;
    m_pWatchThread = NULL;
  }
  if (m_hWatchStop) ::CloseHandle(m_hWatchStop);
  // Never deleted under its running worker: one that will not stop is left to the process's end.
  if (m_pConfig && m_pConfig->StopMainLoop())
    delete m_pConfig;
  else if (m_pConfig)
    WriteLog("The processor did not stop; the configuration is left in place.");
  m_pConfig = NULL;
  MAPIUninitialize();
  if (m_hInstanceLock != INVALID_HANDLE_VALUE) ::CloseHandle(m_hInstanceLock);
}

void CProcessorApp::WriteLog(const CString& message) {
  if (m_pConfig) m_pConfig->WriteLog(message);
}

CString CProcessorApp::GetCommandWindowTitle() const {
  return m_bAdminEdition ? m_strWindowTitle + " Admin" : m_strWindowTitle;
}

BOOL CProcessorApp::TakeInstanceLock(const CString& strExeFile) {
  char temp[MAX_PATH + 1] = {0};
  if (!::GetTempPathA(MAX_PATH, temp)) return FALSE;
  CString path = CString(temp) + strExeFile + ".lck";
  m_hInstanceLock = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  return m_hInstanceLock != INVALID_HANDLE_VALUE;
}

BOOL CProcessorApp::InitInstance() {
  AfxInitRichEdit();

  m_bAdminEdition = CString(m_pszExeName) == kAdminExeName;
  CString strExeFile = m_bAdminEdition ? "KLVSZBADMIN.exe" : "KLVSZB.exe";

  CSystemInfo info;
  BOOL bSecond = FALSE;
  if (!info.IsSecondInstance(strExeFile, bSecond)) {
    WriteLog("EXE: " + info.GetStatusText());
    return FALSE;
  }
  // Two copies started together both count two; the lock lets exactly one of them stay.
  if (!TakeInstanceLock(strExeFile)) return FALSE;

  CKLVDialog::SetBusyCursor(135);
  CKLVDialog::SetDialogIcon(::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(179)));

  m_FileSystem.MakeDirectory(m_strInstallFolder + "Temp");

  m_strWindowTitle = "Kelvanta Zorbel";
  m_CommandWindow.CreateModeless();

  memset(&m_IconData, 0, 488);
  m_IconData.cbSize = 488;
  m_IconData.hWnd = m_CommandWindow.GetSafeHwnd();
  m_IconData.uID = 100;
  m_IconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  m_IconData.uCallbackMessage = WM_USER + 1;
  m_IconData.hIcon = ::LoadIconA(AfxGetInstanceHandle(), MAKEINTRESOURCE(179));
  strncpy(m_IconData.szTip, m_strWindowTitle, sizeof(m_IconData.szTip) - 1);

  ::SetPriorityClass(::GetCurrentProcess(), IDLE_PRIORITY_CLASS);

  m_pMainWnd = &m_CommandWindow;

  MAPIINIT_0 init = {MAPI_INIT_VERSION, MAPI_MULTITHREAD_NOTIFICATIONS};
  HRESULT hr = MAPIInitialize(&init);
  if (FAILED(hr)) {
    m_Status.SetText("Could not initialize MAPI.");
    m_Status.AddMapiError(hr, NULL);
    WriteLog(m_Status.GetText());
    return FALSE;
  }

  WriteLog("MAPI Initialized");
  Run();
  return FALSE;
}

BOOL CProcessorApp::OnIdle(LONG lCount) {
  if (IsOutlookGone()) EndSession(TRUE, TRUE);
  return FALSE;
}

UINT CProcessorApp::OutlookWatchThread(LPVOID pParam) {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(pParam);
  for (int turn = 0; turn < kWatchTurns; ++turn) {
    if (::WaitForSingleObject(pApp->m_hWatchStop, kWatchInterval) == WAIT_OBJECT_0) break;
    if (pApp->IsOutlookGone()) {
      // Any message makes the user-interface thread run its idle check once the queue is empty.
      ::PostThreadMessageA(pApp->m_nThreadID, WM_NULL, 0, 0);
      break;
    }
  }
  return 0;
}

BOOL CProcessorApp::StartOutlookWatchThread() {
  if (m_pWatchThread) {
    if (::WaitForSingleObject(m_pWatchThread->m_hThread, 0) == WAIT_TIMEOUT) return TRUE;
    delete m_pWatchThread;
    m_pWatchThread = NULL;
  }
  ::ResetEvent(m_hWatchStop);
  m_pWatchThread = AfxBeginThread(OutlookWatchThread, this, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
  if (!m_pWatchThread) return FALSE;
  m_pWatchThread->m_bAutoDelete = FALSE;
  m_pWatchThread->ResumeThread();
  return TRUE;
}

BOOL CProcessorApp::IsOutlookGone() {
  if (m_bAdminEdition) return FALSE;
  if (m_hOutlookWnd && !::IsWindow(m_hOutlookWnd)) return TRUE;
  CSystemInfo info;
  BOOL bRunning = FALSE;
  if (!info.IsProcessRunning("Outlook.exe", bRunning)) return FALSE;
  return !bRunning;
}

void CProcessorApp::RouteCommandText(const CString& text) {
  CommandMap map;
  map.ParseCommandText(text);
  if (map.IsEmpty()) return;

  int nContext = 0, nEvent = 0;
  if (!map.LookupNumber(CMDKEY_CONTEXT, nContext)) return;
  if (!map.LookupNumber(CMDKEY_EVENT_ID, nEvent)) return;

  BOOL bOpenOrClose = nContext == CMD_CONTEXT_VIEWER && (nEvent == CMD_EVENT_OPEN || nEvent == CMD_EVENT_CLOSE);
  if (nContext != CMD_CONTEXT_DIRECT) {
    CString strMainID;
    if (!map.Lookup(CMDKEY_MAIN_ID, strMainID)) return;
    if (strMainID != CMD_MAIN_ID_ADDIN) {
      if (strMainID != m_strMainID || m_strMainID.IsEmpty()) EndSession(FALSE, TRUE);
      if (!bOpenOrClose && (m_strMainID.IsEmpty() || m_strProfileName.IsEmpty())) {
        if (!OnOutlookOpen()) EndSession(TRUE, TRUE);
      }
      m_strMainID = strMainID;
    }
  }

  switch (nContext) {
    case CMD_CONTEXT_VIEWER: {
      int nWindow = 0;
      if ((!m_hOutlookWnd || !::IsWindow(m_hOutlookWnd)) && map.LookupNumber(CMDKEY_WINDOW_HANDLE, nWindow)) {
        HWND hWnd = (HWND)(UINT_PTR)(UINT)nWindow;
        if (IsOutlookWindow(hWnd)) m_hOutlookWnd = hWnd;
      }
      if (nEvent == CMD_EVENT_COMMAND) {
        DispatchCommand(map, nContext);
      } else if (nEvent == CMD_EVENT_OPEN) {
        // A command of the same Outlook may have opened the session already; opening it again
        // would reset the configuration under the running engine.
        if (!IsSessionOpen() && !OnOutlookOpen()) EndSession(TRUE, TRUE);
      } else if (nEvent == CMD_EVENT_CLOSE) {
        WriteLog("Outlook closing...");
        EndSession(TRUE, TRUE);
      }
      break;
    }
    case CMD_CONTEXT_READ_MESSAGE:
      if (nEvent == CMD_EVENT_COMMAND) {
        DispatchCommand(map, nContext);
      } else if (nEvent == CMD_EVENT_CLOSE) {
        CConfigZB* pHeld = m_pConfig;
        if (HoldEngine(pHeld)) {
          OnMessageRead(map);
          ReleaseEngine(pHeld);
        }
      }
      break;
    case CMD_CONTEXT_DIRECT:
      if (nEvent == CMD_EVENT_COMMAND) {
        DispatchCommand(map, nContext);
      } else if (nEvent == CMD_EVENT_QUIT) {
        RequestEngineStop();
        CloseTrackedDialogs();
        ::PostQuitMessage(0);
      }
      break;
    default:
      break;
  }
}

// ---- Outlook session -------------------------------------------------------------------------

BOOL CProcessorApp::IsSessionOpen() const { return m_pConfig && m_pConfig->m_Session.GetInterface() != NULL; }

BOOL CProcessorApp::OnOutlookOpen() {
  if (m_bAdminEdition) return FALSE;
  CConfigZB* pConfig = m_pConfig;
  CMapiSession& session = pConfig->m_Session;
  if (IsSessionOpen()) {
    // Never opened on top of itself: the old logon, its folders and its engine go first.
    CString strMainID = m_strMainID;
    EndSession(FALSE, TRUE);
    m_strMainID = strMainID;
  }

  if (!CConfigZB::ReadFlag(pConfig->m_bExited)) {
    // The ended session's worker still runs on this object, which is not reset under it.
    m_Status.SetText("The processor of the last session has not stopped yet.");
    WriteLog(m_Status.GetText());
    return FALSE;
  }
  WriteLog("Outlook Open: Initializing...");
  BOOL bLoggedOn = session.LogonShared();
  if (bLoggedOn) {
    WriteLog("Retrieving profile name...");
    bLoggedOn = session.GetProfileName(pConfig->m_strProfileName);
    if (bLoggedOn) WriteLog("Current profile name: " + pConfig->m_strProfileName);
  }
  if (bLoggedOn) {
    // The new logon lets go of the shared one.
    WriteLog("Logging on...");
    bLoggedOn = session.LogonProfile(pConfig->m_strProfileName);
  }
  if (!bLoggedOn) {
    m_Status.SetText(session.GetStatusText());
    pConfig->LogSessionStatusText("Outlook Open");
    return FALSE;
  }
  m_strProfileName = pConfig->m_strProfileName;
  CKLVDialog::SetPlacementKeyNames("Zorbel 6.0", m_strProfileName);

  pConfig->MigrateDataFiles();
  pConfig->SetDefaults();
  pConfig->ReadAll();
  if (!pConfig->m_General.bSystemTray && m_IconData.hWnd) ::Shell_NotifyIconA(NIM_ADD, &m_IconData);
  pConfig->m_pfnRefreshHook = RefreshCallback;
  pConfig->m_pfnOutlookGoneHook = OutlookGoneCallback;
  pConfig->m_pfnClerkHook = ClerkPromptCallback;
  pConfig->ResetClerkPromptCount();
  pConfig->CompleteOwnAddresses();
  pConfig->m_NewMailSink.Advise(session.GetDefaultStore(), &pConfig->m_InboxFolder, &session, fnevNewMail,
                                &pConfig->m_Status);

  if (IsOutlookGone()) {
    OnIdle(0);
    return TRUE;
  }
  StartOutlookWatchThread();
  ShowStartupWizard();
  if (IsOutlookGone()) {
    OnIdle(0);
    return TRUE;
  }
  CheckServerLocation();
  WriteLog("Outlook Open: Starting processor...");
  if (IsOutlookGone()) {
    OnIdle(0);
    return TRUE;
  }
  StartEngine();
  return TRUE;
}

void CProcessorApp::EndSession(BOOL bQuit, BOOL bStop) {
  // Asked first, so that the worker opens no further window and knows that the one closed now
  // went unanswered.
  if (bStop) RequestEngineStop();
  CloseTrackedDialogs();
  m_hOutlookWnd = NULL;
  m_strMainID.Empty();
  m_strProfileName.Empty();
  CString line;
  line.Format("Total object refreshes since opening: %d", m_nRefreshCount);
  WriteLog(line);
  WriteLog("Checking mail session...");
  // A worker that did not stop in time still uses the folders and the logon: they are kept.
  BOOL bEngineStopped = !bStop || StopEngine();
  if (IsSessionOpen() && bEngineStopped) {
    WriteLog("Cleaning up...");
    m_pConfig->ReleaseFolders();
  }
  WriteLog("Completed");
  if (bQuit) {
    if (m_IconData.hWnd) ::Shell_NotifyIconA(NIM_DELETE, &m_IconData);
    SwapPendingExtension();
    if (m_hWatchStop) ::SetEvent(m_hWatchStop);
    ::PostThreadMessageA(m_nThreadID, WM_QUIT, 0, 0);
  }
}

int CProcessorApp::Refresh() {
  // A command that holds the engine, or a window that paused it, still uses the configuration
  // object: it is replaced after.
  if (m_pConfig && m_pConfig->IsHeld()) {
    m_bRefreshDeferred = TRUE;
    return m_nRefreshCount;
  }
  WriteLog("Refreshing objects and configuration...");
  EndSession(FALSE, TRUE);
  if (!CConfigZB::ReadFlag(m_pConfig->m_bExited)) {
    // A worker that is still leaving uses the object; it is kept, and the session stays ended
    // until the next text from Outlook opens it again.
    WriteLog("The processor has not stopped yet; the configuration is kept.");
    return m_nRefreshCount;
  }
  delete m_pConfig;
  m_pConfig = new CConfigZB;
  InstallConfigHooks(m_pConfig);
  if (!OnOutlookOpen()) WriteLog(m_Status.GetText());
  return ++m_nRefreshCount;
}

void CProcessorApp::ShowStartupWizard() {
  CString rulesFile = m_pConfig->GetManagementRulesFileName();
  CString flagFile = m_pConfig->GetBaseFileName("ZB") + " - Show Startup Wizard.dat";
  BOOL bFound = FALSE;
  BOOL bShow = m_FileSystem.FileExists(rulesFile, bFound) && !bFound;
  if (!bShow) bShow = m_FileSystem.FileExists(flagFile, bFound) && bFound;
  if (!bShow) return;
  CStartupWizard wizard(m_hOutlookWnd ? CWnd::FromHandle(m_hOutlookWnd) : NULL);
  wizard.m_pConfig = m_pConfig;
  wizard.SetupControls();
  if (wizard.DoModal() == IDOK)
    m_FileSystem.RemoveFile(flagFile);
  else
    m_FileSystem.WriteLine(flagFile, "ZB", TRUE);
}

void CProcessorApp::StartEngine() {
  if (m_pConfig) m_pConfig->StartMainLoop();
}

BOOL CProcessorApp::StopEngine() {
  if (!m_pConfig || m_pConfig->StopMainLoop()) return TRUE;
  WriteLog("The processor did not stop in time; it is left to finish.");
  return FALSE;
}

void CProcessorApp::RequestEngineStop() {
  if (m_pConfig) m_pConfig->RequestStop();
}

BOOL CProcessorApp::PauseEngine() {
  if (!m_pConfig || m_pConfig->PauseMainLoop()) return TRUE;
  ShowEngineBusy();
  return FALSE;
}

void CProcessorApp::ContinueEngine() {
  if (m_pConfig) m_pConfig->ContinueMainLoop();
  PostDeferredRefresh();
}

void CProcessorApp::RequestEngineRestart() {
  if (m_pConfig) m_pConfig->RequestRestart();
}

BOOL CProcessorApp::HoldEngine(CConfigZB* pConfig) {
  if (!pConfig || pConfig->HoldMainLoop()) return TRUE;
  ShowEngineBusy();
  return FALSE;
}

void CProcessorApp::ShowEngineBusy() {
  WriteLog("The processor did not come to a stop in time; the command was not run.");
  ::MessageBoxA(m_hOutlookWnd,
                "Zorbel is still busy with a message and could not take the command.\nPlease try again in a moment.",
                "Zorbel", MB_ICONWARNING);
}

void CProcessorApp::ReleaseEngine(CConfigZB* pConfig) {
  if (!pConfig) return;
  pConfig->ReleaseMainLoop();
  PostDeferredRefresh();
}

void CProcessorApp::PostDeferredRefresh() {
  if (!m_bRefreshDeferred || !m_pConfig || m_pConfig->IsHeld()) return;
  m_bRefreshDeferred = FALSE;
  ::PostMessageA(m_CommandWindow.GetSafeHwnd(), WM_USER + 3, 0, 0);
}

void CProcessorApp::SetEngineStartPass(int nPass) {
  if (m_pConfig) ::InterlockedExchange(&m_pConfig->m_nStartPass, nPass);
}

void CProcessorApp::InstallConfigHooks(CConfigZB* pConfig) {
  pConfig->m_pfnCycleHook = EngineCycleCallback;
  pConfig->m_pfnShowMessageHook = ShowExamineNotice;
}

void RuleMovedCallback(CKLVRule* pRule, CMapiMessage* pMessage, CString* pHistoryLine) {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  CConfigZB* pConfig = pApp ? pApp->GetConfig() : NULL;
  if (!pConfig || !pRule) return;
  pConfig->NoteRuleUsed(pRule->m_strID);
  pConfig->AddRulesProcessed(1);
  if (pHistoryLine) pConfig->AddHistory(*pHistoryLine);
}

void RefreshCallback() {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  if (pApp) ::PostMessageA(pApp->m_CommandWindow.GetSafeHwnd(), WM_USER + 3, 0, 0);
}

// The engine calls it without stop because it is the caller; on the user-interface thread
// the engine is stopped and waited for like any other.
void OutlookGoneCallback(BOOL bStop) {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  if (pApp) ::PostMessageA(pApp->m_CommandWindow.GetSafeHwnd(), WM_USER + 2, 0, 0);
}

void DialogOpenedCallback(CKLVDialog* pDialog) {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  if (!pApp || !pDialog || !IsTrackedTemplate(pDialog->m_nTemplateId)) return;
  CSingleLock lock(&pApp->m_DialogsLock, TRUE);
  pApp->m_hLastCommandWnd = pDialog->GetSafeHwnd();
  pApp->m_OpenDialogs.SetAt(pDialog, pDialog->GetSafeHwnd());
}

void DialogClosedCallback(CKLVDialog* pDialog) {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  if (!pApp) return;
  CSingleLock lock(&pApp->m_DialogsLock, TRUE);
  pApp->m_OpenDialogs.RemoveKey(pDialog);
}

void CProcessorApp::CloseTrackedDialogs() {
  // Cancelling a window removes it from the map, so the windows are collected first.
  CPtrArray dialogs, windows;
  {
    CSingleLock lock(&m_DialogsLock, TRUE);
    POSITION pos = m_OpenDialogs.GetStartPosition();
    while (pos) {
      void* pDialog = NULL;
      void* hWnd = NULL;
      m_OpenDialogs.GetNextAssoc(pos, pDialog, hWnd);
      if (!::IsWindow((HWND)hWnd)) continue;
      dialogs.Add(pDialog);
      windows.Add(hWnd);
    }
    m_OpenDialogs.RemoveAll();
  }
  for (INT_PTR i = 0; i < dialogs.GetSize(); ++i) {
    HWND hWnd = (HWND)windows[i];
    if (::GetWindowThreadProcessId(hWnd, NULL) != ::GetCurrentThreadId()) {
      // A window of the engine's worker is cancelled on its own thread; its object may be gone
      // by now, its handle is asked for that.
      ::PostMessageA(hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      continue;
    }
    CKLVDialog* pDialog = static_cast<CKLVDialog*>(dialogs[i]);
    pDialog->EndModalState();
    pDialog->OnCancel();
  }
}
