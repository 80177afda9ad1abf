// The engine's main loop: one worker per configuration object running the passes in their
// order, the continue check between folders and messages with its pause and throttle, the wait
// between cycles, the new-mail queue and the refresh of an object that has grown old.
#include <algorithm>
#include <chrono>
#include <thread>

#include "corelib/CSystemInfo.h"
#include "engine/CConfigZB.h"
#include "platform/mfc/CSingleLock.h"
#include "platform/mfc/CWinThread.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"

namespace {

const int kWaitTurns = 300;
const DWORD kWaitTurnMillis = 100;
const DWORD kPauseMillis = 100;
// Turns of a hold: the holder looking whether the worker has parked, the parked worker looking
// whether it is still held. A hold waits for another thread, not for the program's time: these
// turns take real time even on a virtual clock, which they leave where it is.
const std::chrono::milliseconds kHoldTurn(2);
const std::chrono::milliseconds kParkTurn(10);
const int kStopTurns = 91;
const DWORD kStopTurnMillis = 500;
const LONGLONG kRefreshAgeSeconds = 6 * 3600;

// The passes of a cycle; a start pass names the one a cycle begins with.
enum { kPassJunk, kPassRules, kPassDefaultRules, kPassClerk, kPassMonthly, kPassArchive, kPassExpiredRules, kPassEnd };

void Write(volatile LONG& flag, LONG value) { ::InterlockedExchange(&flag, value); }

}  // namespace

void CConfigZB::StartMainLoop() {
  if (m_General.bDebugGeneral) WriteLog("-- Starting main loop");
  if (ReadFlag(m_bUserStopped)) {
    if (m_General.bDebugGeneral) WriteLog("-- User has stopped main loop from processing");
    return;
  }
  // One worker per object: one that still runs (or was told to stop) is waited for first.
  if ((!ReadFlag(m_bExited) || m_pWorkerThread) && !StopMainLoop()) {
    WriteLog("-- The main loop is still running; it is not started again");
    return;
  }
  Write(m_bStopRequested, FALSE);
  // Cleared before the thread exists, so that a stop right after the start waits for it.
  Write(m_bExited, FALSE);
  m_pWorkerThread = AfxBeginThread(MainLoopThread, this, THREAD_PRIORITY_IDLE, 0, CREATE_SUSPENDED);
  if (!m_pWorkerThread) {
    Write(m_bExited, TRUE);
    WriteLog("-- The main loop could not be started");
    return;
  }
  m_pWorkerThread->m_bAutoDelete = FALSE;
  m_pWorkerThread->ResumeThread();
}

void CConfigZB::RequestStop() {
  Write(m_bStopRequested, TRUE);
  // Fails while the worker has no message queue yet; the wait of StopMainLoop posts again, so a
  // window opened after this still closes.
  if (m_pWorkerThread && !ReadFlag(m_bExited)) ::PostThreadMessageA(m_pWorkerThread->m_nThreadID, WM_QUIT, 0, 0);
}

BOOL CConfigZB::IsWorkerThread() const {
  return m_pWorkerThread && m_pWorkerThread->m_nThreadID == ::GetCurrentThreadId();
}

BOOL CConfigZB::StopMainLoop() {
  if (m_General.bDebugGeneral) WriteLog("-- Stopping main loop");
  RequestStop();
  if (!ReadFlag(m_bExited)) {
    BOOL bExited = FALSE;
    for (int turn = 0; turn < kStopTurns && !bExited; ++turn) {
      if (m_pWorkerThread)
        ::WaitForSingleObject(m_pWorkerThread->m_hThread, kStopTurnMillis);
      else
        ::Sleep(kStopTurnMillis);
      bExited = ReadFlag(m_bExited);
      if (!bExited) RequestStop();
    }
    if (!bExited) return FALSE;
  }
  if (m_pWorkerThread) {
    // Setting exited is the worker's last access to this object; only its return is left.
    ::WaitForSingleObject(m_pWorkerThread->m_hThread, INFINITE);
    delete m_pWorkerThread;
    m_pWorkerThread = NULL;
  }
  if (m_General.bDebugGeneral) WriteLog("-- Main loop stopped");
  return TRUE;
}

BOOL CConfigZB::PauseMainLoop(DWORD nWaitMillis) {
  ::InterlockedIncrement(&m_nPauses);
  if (!IsWorkerThread() && !WaitForPark(nWaitMillis)) {
    ::InterlockedDecrement(&m_nPauses);
    return FALSE;
  }
  // Read only now: until the worker parked, it may be the one using the settings.
  if (m_General.bDebugGeneral) WriteLog("-- Pausing main loop");
  return TRUE;
}

void CConfigZB::ContinueMainLoop() {
  if (ReadFlag(m_nPauses) <= 0) return;
  if (m_General.bDebugGeneral) WriteLog("-- Main loop continue");
  // Counted up before the pause ends, so that the worker going on sees it.
  ::InterlockedIncrement(&m_nGeneration);
  ::InterlockedDecrement(&m_nPauses);
}

BOOL CConfigZB::IsConfigChanged() const {
  return IsWorkerThread() && ReadFlag(const_cast<volatile LONG&>(m_nGeneration)) != m_nGenerationSeen;
}

void CConfigZB::RenewCycle(BOOL bAgain) {
  LONG nGeneration = ReadFlag(m_nGeneration);
  if (bAgain && m_General.bDebugGeneral) WriteLog("The settings may have changed; taking them up again...");
  ReadAddresses("");
  InitFolders();
  m_nGenerationSeen = nGeneration;
}

void CConfigZB::RequestRestart() {
  if (ReadFlag(m_bWaiting) && m_General.nMainLoopWaitType == 0) Write(m_bRestartRequested, TRUE);
}

UINT CConfigZB::MainLoopThread(LPVOID pParam) {
  static_cast<CConfigZB*>(pParam)->MainLoop();
  return 0;
}

UINT CConfigZB::RefreshThread(LPVOID pParam) {
  CONFIG_REFRESH_HOOK pfnHook = static_cast<CConfigZB*>(pParam)->m_pfnRefreshHook;
  if (pfnHook) pfnHook();
  return 0;
}

void CConfigZB::MainLoop() {
  Write(m_bExited, FALSE);
  if (m_General.bDebugGeneral) {
    WriteLog("Entering main loop...");
    CString line;
    line.Format("Main loop wait type: %d", m_General.nMainLoopWaitType);
    WriteLog(line);
  }
  BOOL bLeave = FALSE;
  while (!bLeave && !ReadFlag(m_bStopRequested)) {
    CTimeSpan age = CTime::GetCurrentTime() - m_CreationTime;
    if (age.GetTotalSeconds() >= kRefreshAgeSeconds && m_pfnRefreshHook) {
      CWinThread* pRefresh = AfxBeginThread(RefreshThread, this, THREAD_PRIORITY_NORMAL);
      if (!pRefresh) WriteLog("Could not start the refresh");
      break;
    }
    Write(m_bRestartRequested, FALSE);
    {
      CSingleLock lock(&m_Lock, TRUE);
      if (m_CountersKey.GetKey() == NULL)
        m_CountersKey.Open(HKEY_CURRENT_USER, "Software\\Kelvanta\\Zorbel 6.0\\" + m_strProfileName,
                           KEY_ALL_ACCESS, TRUE);
    }

    CSystemInfo info;
    BOOL bRunning = TRUE;
    if (info.IsProcessRunning("Outlook.exe", bRunning) && !bRunning) {
      WriteLog("Shutting down... Outlook.exe is no longer running.");
      if (m_pfnOutlookGoneHook) m_pfnOutlookGoneHook(FALSE);
      break;
    }
    if (m_Session.GetInterface() == NULL) {
      WriteLog("Shutting down... mail session is no longer valid.");
      break;
    }
    if (m_pfnCycleHook) m_pfnCycleHook();
    RenewCycle(FALSE);

    int nFirst = kPassJunk;
    LONG nStartPass = ReadFlag(m_nStartPass);
    if (nStartPass >= 1 && nStartPass <= 5) nFirst = int(nStartPass);
    if (nStartPass > 0) Write(m_nStartPass, 0);

    int nPass = nFirst;
    while (nPass < kPassEnd) {
      // The junk pass is announced before its check, the others after theirs.
      if (nPass == kPassJunk && m_General.bDebugGeneral) WriteLog("Processing Junk E-mail...");
      if (!CheckContinue()) {
        if (!IsConfigChanged()) {
          bLeave = TRUE;
          break;
        }
        RenewCycle(TRUE);
        continue;
      }
      RunPass(nPass);
      // A pass left because the settings may have changed is run again on the new ones; what it
      // moved has left its folders, so nothing is moved twice.
      if (IsConfigChanged()) {
        RenewCycle(TRUE);
        continue;
      }
      ++nPass;
    }
    if (bLeave) break;

    if (ReadFlag(m_bRestartRequested)) {
      Write(m_bRestartRequested, FALSE);
      continue;
    }
    if (m_General.bDebugGeneral) WriteLog("Waiting...");
    Write(m_bWaiting, TRUE);
    for (int turn = 0; turn < kWaitTurns; ++turn) {
      BeginIdle();
      ::Sleep(kWaitTurnMillis);
      EndIdle();
      // The wait borrows nothing: new settings are taken up by the next cycle.
      m_nGenerationSeen = ReadFlag(m_nGeneration);
      if (!CheckContinue()) {
        if (IsConfigChanged()) continue;
        bLeave = TRUE;
        break;
      }
      if (ReadFlag(m_bRestartRequested)) {
        Write(m_bRestartRequested, FALSE);
        break;
      }
    }
    Write(m_bWaiting, FALSE);
    if (bLeave) break;
    if (m_General.bDebugGeneral) WriteLog("Finished waiting, starting over...");
  }
  if (m_General.bDebugGeneral) WriteLog("Exiting main loop...");
  Write(m_bExited, TRUE);
}

void CConfigZB::RunPass(int nPass) {
  BOOL bDebug = m_General.bDebugGeneral;
  switch (nPass) {
    case kPassJunk:
      ProcessJunkMail(NULL, NULL, NULL, NULL, NULL);
      if (!IsConfigChanged()) DeleteOldJunkMail();
      break;
    case kPassRules:
      if (m_RuleList.m_bSuspended) break;
      if (bDebug) WriteLog("Processing Rules...");
      m_RuleList.CollectPeopleAddresses(&m_Session);
      ProcessRules(NULL, FALSE);
      m_RuleList.CloseTargetFolders();
      break;
    case kPassDefaultRules:
      if (bDebug) WriteLog("Processing Default Rules...");
      ProcessDefaultRules(NULL);
      break;
    case kPassClerk:
      if (bDebug) WriteLog("Processing Clerk...");
      ProcessClerk(NULL);
      break;
    case kPassMonthly:
      if (bDebug) WriteLog("Processing Monthly Folders...");
      CheckMonthlyFolders();
      if (!IsConfigChanged()) ProcessMonthlyFolders();
      break;
    case kPassArchive:
      if (bDebug) WriteLog("Processing Archive...");
      ProcessArchive();
      break;
    case kPassExpiredRules:
      if (bDebug) WriteLog("Processing Expired Rules...");
      ProcessExpiredRules();
      break;
    default:
      break;
  }
}

BOOL CConfigZB::CheckContinue() {
  if (ReadFlag(m_bUserStopped) || ReadFlag(m_bStopRequested)) return FALSE;
  if (IsConfigChanged()) return FALSE;
  ParkWhileHeld();
  if (IsConfigChanged()) return FALSE;
  if (m_Session.GetInterface() == NULL) {
    WriteLog("Shutting down... mail session is no longer valid.");
    return FALSE;
  }
  ProcessNewMailQueue();
  int nType = m_General.nCpuUsageType;
  if (nType < 4) {
    // A hold that comes during the throttle is served at once, before the next message.
    BeginIdle();
    ::Sleep(DWORD(200 - 50 * std::max(nType, 0)));
    EndIdle();
  }
  return !ReadFlag(m_bStopRequested) && !IsConfigChanged();
}

void CConfigZB::WaitWhilePaused() { ParkWhileHeld(); }

BOOL CConfigZB::IsHeld() { return ReadFlag(m_nHolds) > 0 || ReadFlag(m_nPauses) > 0; }

void CConfigZB::ParkWhileHeld() {
  if (!IsHeld()) return;
  // Read before parking: once parked, a window may be writing the settings.
  BOOL bDebug = m_General.bDebugGeneral;
  BOOL bPaused = ReadFlag(m_nPauses) > 0;
  if (bDebug && bPaused) WriteLog("Pausing main loop...");
  Park();
  if (m_General.bDebugGeneral && bPaused) WriteLog("Exiting main loop pause...");
}

void CConfigZB::BeginIdle() {
  if (IsWorkerThread() && m_nIdleDepth++ == 0) Write(m_bParked, TRUE);
}

void CConfigZB::EndIdle() {
  if (!IsWorkerThread() || m_nIdleDepth == 0 || --m_nIdleDepth > 0) return;
  Write(m_bParked, FALSE);
  ParkWhileHeld();
}

void CConfigZB::Park() {
  for (;;) {
    Write(m_bParked, TRUE);
    while (!ReadFlag(m_bStopRequested) && IsHeld())
      // A pause (a window open for the user) passes in the program's time; a hold in real time.
      if (ReadFlag(m_nPauses) > 0)
        ::Sleep(kPauseMillis);
      else
        std::this_thread::sleep_for(kParkTurn);
    Write(m_bParked, FALSE);
    // A hold taken just before the flag went down was granted: the worker parks again for it.
    if (ReadFlag(m_bStopRequested) || !IsHeld()) return;
  }
}

BOOL CConfigZB::WaitForPark(DWORD nWaitMillis) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(nWaitMillis);
  for (;;) {
    // A worker that has exited, or was never started, uses nothing.
    if (ReadFlag(m_bParked) || ReadFlag(m_bExited)) return TRUE;
    if (std::chrono::steady_clock::now() >= end) return FALSE;
    std::this_thread::sleep_for(kHoldTurn);
  }
}

BOOL CConfigZB::HoldMainLoop(DWORD nWaitMillis) {
  if (IsWorkerThread()) {
    // Outside a window the worker uses the objects already; inside one it leaves the parked
    // state once the other threads are done with them.
    if (m_nIdleDepth == 0 || m_nWorkerHolds++ > 0) return TRUE;
    Write(m_bParked, FALSE);
    ParkWhileHeld();
    if (!ReadFlag(m_bStopRequested)) return TRUE;
    m_nWorkerHolds = 0;
    Write(m_bParked, TRUE);
    return FALSE;
  }
  ::InterlockedIncrement(&m_nHolds);
  if (WaitForPark(nWaitMillis)) return TRUE;
  ::InterlockedDecrement(&m_nHolds);
  return FALSE;
}

void CConfigZB::ReleaseMainLoop() {
  if (!IsWorkerThread()) {
    ::InterlockedDecrement(&m_nHolds);
    return;
  }
  if (m_nIdleDepth > 0 && m_nWorkerHolds > 0 && --m_nWorkerHolds == 0) Write(m_bParked, TRUE);
}

void CConfigZB::ProcessNewMailQueue() {
  if (ReadFlag(m_bUserStopped)) return;
  while (!ReadFlag(m_bStopRequested)) {
    CString hex;
    m_QueueLock.Lock();
    POSITION pos = m_NewMailQueue.GetStartPosition();
    if (pos) {
      CString subject;
      m_NewMailQueue.GetNextAssoc(pos, hex, subject);
      m_NewMailQueue.RemoveKey(hex);
    }
    m_QueueLock.Unlock();
    if (hex.IsEmpty()) return;
    ProcessNewMessage(m_InboxFolder, hex);
  }
}

void CConfigZB::ProcessNewMessage(CMapiFolder& inbox, const CString& entryIDHex) {
  if (m_General.bDebugGeneral) WriteLog("Processing new mail: " + entryIDHex);
  CMapiMessage message;
  message.m_EntryID.FromHex(entryIDHex);
  if (!inbox.OpenMessage(&message)) {
    if (!inbox.ResolveMessageEntryID(&message) || !inbox.OpenMessage(&message)) {
      WriteLog(inbox.GetStatusText());
      return;
    }
  }
  ProcessJunkMail(&inbox, &message, NULL, NULL, NULL);
}

void CConfigZB::AddRulesProcessed(int nCount) { AddToCounter("Total Rules Processed", nCount); }

void CConfigZB::AddJunkProcessed(int nCount) { AddToCounter("Total JunkMail Processed", nCount); }

void CConfigZB::AddToCounter(LPCTSTR pszName, int nCount) {
  // The engine's worker and a "Run Now" or command on another thread count at once: the read,
  // the add and the write (and the key's status text) are one step.
  CSingleLock lock(&m_Lock, TRUE);
  DWORD dwTotal = 0;
  if (m_CountersKey.GetKey() && m_CountersKey.GetDWordValue(pszName, dwTotal))
    m_CountersKey.SetDWordValue(pszName, dwTotal + DWORD(nCount));
}

int CConfigZB::GetProgressCount(const CString& key) const {
  void* value = NULL;
  return m_ProgressCounts.Lookup(key, value) ? int(INT_PTR(value)) : 0;
}
