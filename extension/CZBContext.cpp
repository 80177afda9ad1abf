#include "extension/CZBContext.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <mutex>

#include "corelib/CCommandTextSender.h"
#include "corelib/CDateTimeFormat.h"
#include "corelib/CPendingSwap.h"
#include "corelib/CPropArray.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CSystemInfo.h"
#include "extension/CZBExtensionDefinition.h"
#include "platform/mapi/MapiCore.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinRegistry.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"
#include "platform/win/WinWindows.h"

IMPLEMENT_DYNCREATE(CZBContext, CExtContext)

const char CZBContext::kWindowTitle[] = "Kelvanta Zorbel";
const char CZBContext::kProgramName[] = "KLVSZB.exe";
const char CZBContext::kPendingName[] = "KLVSZB.ex_";

namespace {

const char kLogName[] = "ZB - General Operations.log";
const char kServerLocationName[] = "ZB - Server Location.dat";
const DWORD kLogLimit = 102400;
const char kAddInKey[] = "SOFTWARE\\Microsoft\\Office\\Outlook\\Addins\\KLVSZBCOM.AddIn";
// A text is tried for as long as ten attempts a second apart took: then it is dropped.
const DWORD kLifeMillis = 9000;
// The longest wait for the turn to write into the tray program's title, per attempt.
const DWORD kTurnMillis = 1000;
const DWORD kRetryMillis = 1000;

// Shared by every context and sender thread of the process.
std::atomic<LONG> g_nMainId{0};
std::atomic<BOOL> g_bOutlookOpen{FALSE};
std::atomic<HWND> g_hTrayWnd{NULL};
// Main windows installed and not yet closed.
std::atomic<int> g_nOpenMainWindows{0};

struct MenuRow {
  UINT nItemId;
  const char* pszText;
};

const MenuRow kMainMenu[] = {{1, "&Global Settings..."},   {2, "&Interactive Clerk..."},
                             {3, "&Management Rules..."},  {11, "&Spam Rules..."},
                             {4, "Management &Tools..."},  {0, NULL},
                             {7, "&Add to SPAM Rules..."}, {8, "&Create Management Rule..."},
                             {9, "Acc&elerate Rule"},      {10, "Move to &Default"}};
const MenuRow kMessageMenu[] = {{15, "&Test Zorbel Management Rules..."},
                                {16, "Test Zorbel &Spam Rules..."},
                                {17, "&Notify me when this message is examined..."}};

struct ButtonRow {
  UINT nItemId, nBitmap, nString;
};
const ButtonRow kButtons[] = {{7, 1006, 1}, {8, 1002, 2}, {9, 1003, 3}, {10, 1005, 4}};

CString Decimal(LONGLONG n) {
  CString s;
  s.Format("%lld", n);
  return s;
}

// The install folder of the App Paths entry, ending in "\"; empty without one.
CString ReadInstallFolder() { return CRegistryKey::GetAppPath("Kelvanta"); }

// The texts handed over and not yet sent, oldest first: one sender thread at a time takes
// them in that order, so that the tray program gets a process's texts in the order they were
// handed over.
std::mutex g_QueueLock;
std::deque<CZBContext::CSendJob*> g_Queue;
bool g_bSending = false;
// Set while nothing waits in the queue; the add-in waits for it before it sends.
HANDLE NothingWaiting() {
  static HANDLE hEvent = CCommandTextSender::OpenNothingWaitingEvent();
  return hEvent;
}

DWORD WINAPI SenderThread(LPVOID) {
  for (;;) {
    CZBContext::CSendJob* pJob = NULL;
    {
      std::lock_guard<std::mutex> lock(g_QueueLock);
      if (g_Queue.empty()) {
        g_bSending = false;
        ::SetEvent(NothingWaiting());
        return 0;
      }
      pJob = g_Queue.front();
      g_Queue.pop_front();
    }
    CZBContext::DeliverCommandText(pJob);
    delete pJob;
  }
}

void QueueJob(CZBContext::CSendJob* pJob) {
  std::lock_guard<std::mutex> lock(g_QueueLock);
  g_Queue.push_back(pJob);
  ::ResetEvent(NothingWaiting());
  if (g_bSending) return;
  HANDLE hThread = ::CreateThread(NULL, 0, SenderThread, NULL, CREATE_SUSPENDED, NULL);
  if (!hThread) {
    // Nothing sends now: the text is lost, as one that found no tray program.
    g_Queue.pop_back();
    delete pJob;
    if (g_Queue.empty()) ::SetEvent(NothingWaiting());
    return;
  }
  g_bSending = true;
  ::SetThreadPriority(hThread, THREAD_PRIORITY_IDLE);
  ::ResumeThread(hThread);
  ::CloseHandle(hThread);
}

}  // namespace

CZBContext::~CZBContext() {
  if (m_bCountedMainWindow) --g_nOpenMainWindows;
}

namespace {
HINSTANCE g_hModule = NULL;
}

void CZBContext::SetModule(HINSTANCE hModule) { g_hModule = hModule; }

HINSTANCE CZBContext::GetModule() { return g_hModule ? g_hModule : ::GetModuleHandleA(NULL); }

LONG CZBContext::GetMainId() { return g_nMainId.load(); }

void CZBContext::ResetProcessValues() {
  g_nMainId = 0;
  g_bOutlookOpen = FALSE;
  g_hTrayWnd = NULL;
}

// ---- Menus and buttons ------------------------------------------------------------------------

void CZBContext::InitContext() {
  const MenuRow* rows = NULL;
  size_t nRows = 0;
  if (m_nContextId == EECONTEXT_READNOTEMESSAGE) {
    m_bCommands = TRUE;
    rows = kMessageMenu;
    nRows = sizeof(kMessageMenu) / sizeof(kMessageMenu[0]);
  } else if (m_nContextId == EECONTEXT_VIEWER) {
    if (const CExtContextInfo* pInfo = CZBExtensionDefinition::Get()->FindContextInfo(EECONTEXT_VIEWER)) {
      m_bCommands = pInfo->m_bCommands;
      m_bMessageEvents = pInfo->m_bMessageEvents;
      m_bAttachedFileEvents = pInfo->m_bAttachedFileEvents;
      m_bUserEvents = pInfo->m_bUserEvents;
    }
    if (m_bCommands) {
      rows = kMainMenu;
      nRows = sizeof(kMainMenu) / sizeof(kMainMenu[0]);
    }
    m_bCountedMainWindow = TRUE;
    ++g_nOpenMainWindows;
  }
  if (!rows) return;
  CExtMenuItem& popup = m_Root.AddChild(CExtMenuItem(0, "&Zorbel 6.0", FALSE, TRUE));
  for (size_t i = 0; i < nRows; ++i)
    popup.AddChild(rows[i].pszText ? CExtMenuItem(rows[i].nItemId, rows[i].pszText) : CExtMenuItem(0, "", TRUE));
}

void CZBContext::GetToolbarButtons(UINT* pItemIds, UINT* pBitmapIds, HINSTANCE* pModules, UINT* pStringIds) {
  if (m_nContextId != EECONTEXT_VIEWER) return;
  // The add-in puts the same buttons up its own way when it is registered.
  CRegistryKey key;
  if (key.Open(HKEY_LOCAL_MACHINE, kAddInKey, KEY_READ)) return;
  CRegistryKey userKey;
  if (userKey.Open(HKEY_CURRENT_USER, kAddInKey, KEY_READ)) return;
  for (int i = 0; i < 4; ++i) {
    pItemIds[i] = kButtons[i].nItemId;
    pBitmapIds[i] = kButtons[i].nBitmap;
    pModules[i] = GetModule();
    pStringIds[i] = kButtons[i].nString;
  }
}

void CZBContext::ReportMenuFailure(const CString& strText, HMENU hTools, const void* pItem, const MENUITEMINFOA& info) {
  if (m_nContextId != EECONTEXT_VIEWER) return;
  CString strFolder = HaveInstallFolder() ? m_strInstallFolder : CString();
  CStringArray lines;
  CString line;
  lines.Add(strText);
  lines.Add("=========");
  line.Format("hM: %x", unsigned(reinterpret_cast<uintptr_t>(hTools) & 0xFFFFFFFFu));
  lines.Add(line);
  line.Format("pM: %x", unsigned(reinterpret_cast<uintptr_t>(pItem) & 0xFFFFFFFFu));
  lines.Add(line);
  lines.Add("---------");
  // The size of the item description on the platform the report is read for.
  lines.Add("cb: 48");
  line.Format("fm: %d", int(info.fMask));
  lines.Add(line);
  line.Format("ft: %d", int(info.fType));
  lines.Add(line);
  line.Format("wi: %d", int(info.wID));
  lines.Add(line);
  line.Format("hs: %d", int(reinterpret_cast<intptr_t>(info.hSubMenu)));
  lines.Add(line);
  line.Format("id: %d", int(info.dwItemData));
  lines.Add(line);
  line.Format("td: %d", int(reinterpret_cast<uintptr_t>(info.dwTypeData) & 0x7FFFFFFFu));
  lines.Add(line);
  line.Format("ch: %d", int(info.cch));
  lines.Add(line);
  m_Files.WriteLines(strFolder + "MenuFail.log", lines, FALSE, FALSE);
}

// ---- Events -----------------------------------------------------------------------------------

void CZBContext::OnContextInstalled(CExtCallback& callback) {
  if (m_nContextId != EECONTEXT_VIEWER || g_bOutlookOpen.exchange(TRUE)) return;
  m_bOutlookOpen = TRUE;
  CMapStringToString map(10);
  SendEvent(callback, 3, map);
}

BOOL CZBContext::OnMenuCommand(CExtCallback& callback, UINT nItemId) {
  WriteLog("Command received: " + Decimal(nItemId));
  CMapStringToString map(10);
  map.SetAt("Command Index", Decimal(nItemId));
  AddFolderIds(callback, map);
  AddSelectedMessages(callback, map);
  SendEvent(callback, 2, map);
  return TRUE;
}

BOOL CZBContext::OnWindowClose(CExtCallback& callback) {
  CMapStringToString map(10);
  if (m_nContextId == EECONTEXT_READNOTEMESSAGE) {
    WriteLog("Msg window closing...");
    AddMessageIds(callback, map);
    SendEvent(callback, 6, map);
    return FALSE;
  }
  WriteLog("Window closing...");
  // Outlook closes only with its last main window; another one closing ends nothing.
  BOOL bLast = TRUE;
  if (m_bCountedMainWindow) {
    m_bCountedMainWindow = FALSE;
    bLast = --g_nOpenMainWindows == 0;
  }
  if (bLast) SendEvent(callback, 6, map);
  return FALSE;
}

void CZBContext::AddIdsOf(CExtCallback& callback, CMapStringToString& map, LPCSTR pszObjectKey, BOOL bMessage) {
  LPMAPIPROP pObject = NULL;
  LPMDB pStore = NULL;
  BOOL bGot = bMessage ? callback.GetCurrentMessage(pObject, pStore) : callback.GetCurrentFolder(pObject, pStore);
  if (bGot) {
    CDWordArray tags;
    tags.Add(PR_ENTRYID);
    CBinaryValue id;
    CPropArray props;
    if (pObject && props.ReadProps(pObject, &tags) && props.GetBinary(PR_ENTRYID, id)) map.SetAt(pszObjectKey, id.ToHex());
    CPropArray storeProps;
    if (pStore && storeProps.ReadProps(pStore, &tags) && storeProps.GetBinary(PR_ENTRYID, id))
      map.SetAt("Store ID", id.ToHex());
  }
  if (pObject) pObject->Release();
  if (pStore) pStore->Release();
}

void CZBContext::AddFolderIds(CExtCallback& callback, CMapStringToString& map) {
  AddIdsOf(callback, map, "Folder ID", FALSE);
}

void CZBContext::AddMessageIds(CExtCallback& callback, CMapStringToString& map) {
  AddIdsOf(callback, map, "Message ID", TRUE);
}

void CZBContext::AddSelectedMessages(CExtCallback& callback, CMapStringToString& map) {
  CIndexedArray<CSelectedItem> items;
  if (!callback.GetSelectedItems(items)) return;
  map.SetAt("Total Messages", Decimal(items.GetSize()));
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    const CSelectedItem& item = items.GetAt(i);
    CString prefix = "Message " + Decimal(i) + " ";
    map.SetAt(prefix + "ID", item.m_EntryId.ToHex());
    map.SetAt(prefix + "Class", item.m_strMessageClass);
    map.SetAt(prefix + "Flags", Decimal(item.m_nMessageFlags));
    map.SetAt(prefix + "Type", Decimal(item.m_nObjectType));
  }
}

void CZBContext::SendEvent(CExtCallback& callback, int nEvent, CMapStringToString& map) {
  if (g_nMainId.load() == 0) {
    std::srand(unsigned(std::time(NULL)));
    // The Windows run-time library's range, 0 to 32767; a drawn 0 draws again next time.
    g_nMainId = LONG(std::rand() & 0x7FFF);
  }
  map.SetAt("Main ID", Decimal(g_nMainId.load()));
  map.SetAt("Event ID", Decimal(nEvent));
  WriteLog("Event ID: " + Decimal(nEvent));
  map.SetAt("Context", Decimal(m_nContextId));
  HWND hWnd = NULL;
  if (callback.GetWindow(hWnd)) map.SetAt("Window Handle", Decimal(LONG(reinterpret_cast<intptr_t>(hWnd))));

  auto* pJob = new CSendJob;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    CString key, value;
    map.GetNextAssoc(pos, key, value);
    pJob->m_strText += "%%%" + key + "$$$" + value;
  }
  HaveInstallFolder();
  pJob->m_strInstallFolder = m_strInstallFolder;
  pJob->m_bMayStart = !(nEvent == 6 && m_nContextId == EECONTEXT_VIEWER);
  pJob->m_dwHandedOver = ::GetTickCount();
  QueueJob(pJob);
}

void CZBContext::DeliverCommandText(CSendJob* pJob) {
  for (int nAttempt = 0;; ++nAttempt) {
    const DWORD dwElapsed = ::GetTickCount() - pJob->m_dwHandedOver;
    if (nAttempt > 0 && dwElapsed >= kLifeMillis) return;
    // A text that waited its time behind others is still tried once, without waiting.
    const DWORD dwLeft = dwElapsed >= kLifeMillis ? 0 : kLifeMillis - dwElapsed;
    HWND hWnd = g_hTrayWnd.load();
    if (!hWnd || !::IsWindow(hWnd)) {
      g_hTrayWnd = NULL;
      // Only the installed tray program's window is told the user's selection.
      if (!pJob->m_strInstallFolder.IsEmpty() &&
          CSystemInfo::FindProgramWindow(kWindowTitle, pJob->m_strInstallFolder + kProgramName, hWnd))
        g_hTrayWnd = hWnd;
      else
        hWnd = NULL;
    }
    if (hWnd) {
      // A thread of its own: it may wait on a busy tray program for the title, keeping the text.
      CString strToLog;
      CCommandTextSender::Result result = CCommandTextSender::Send(
          hWnd, kWindowTitle, pJob->m_strText, pJob->m_strInstallFolder, std::min(kTurnMillis, dwLeft), 0, &strToLog);
      if (!strToLog.IsEmpty()) WriteLogLine(pJob->m_strInstallFolder, pJob->m_Files, strToLog);
      if (result == CCommandTextSender::kPosted) return;
      // The tray program is busy with the texts before: its turn is waited for again at once.
      if (result == CCommandTextSender::kBusy) continue;
      g_hTrayWnd = NULL;
    }
    if (nAttempt == 0 && pJob->m_bMayStart) {
      StartMainProgram(pJob);
      // However long the tray program takes to start, the text has its whole time after it.
      pJob->m_dwHandedOver = ::GetTickCount();
      ::Sleep(kRetryMillis);
      continue;
    }
    if (dwLeft == 0) return;
    ::Sleep(std::min(kRetryMillis, dwLeft));
  }
}

void CZBContext::StartMainProgram(CSendJob* pJob) {
  // Without the install folder there is no program of ours to start.
  if (pJob->m_strInstallFolder.IsEmpty()) return;
  CSystemInfo info;
  BOOL bRunning = FALSE;
  if (!info.IsProcessRunning(kProgramName, bRunning)) {
    WriteLogLine(pJob->m_strInstallFolder, pJob->m_Files, info.m_Status.GetText());
    return;
  }
  if (bRunning) return;
  UpdateMainProgram(pJob);
  WriteLogLine(pJob->m_strInstallFolder, pJob->m_Files, "KLVSZB.exe is not running, starting...");
  CString strVersion;
  if (pJob->m_Files.GetFileVersion(pJob->m_strInstallFolder + kProgramName, strVersion))
    WriteLogLine(pJob->m_strInstallFolder, pJob->m_Files, "Version: " + strVersion);
  if (!pJob->m_Files.RunProgram(pJob->m_strInstallFolder, kProgramName, "", NORMAL_PRIORITY_CLASS, TRUE))
    WriteLogLine(pJob->m_strInstallFolder, pJob->m_Files, pJob->m_Files.GetStatusText());
}

BOOL CZBContext::UpdateMainProgram(CSendJob* pJob) {
  const CString& strFolder = pJob->m_strInstallFolder;
  CFileSystem& files = pJob->m_Files;
  if (strFolder.IsEmpty()) return FALSE;
  CPendingSwap swap(strFolder, kProgramName);
  // What a swap of an ended process left beside the program goes first, whether or not an
  // update waits now.
  swap.RemoveLeftovers();
  if (!swap.IsPending()) return FALSE;
  // The waiting copy came from the server folder; it becomes the program that runs at every
  // start only when that folder's signed list vouches for its bytes.
  if (!swap.CheckPending(kServerLocationName)) {
    WriteLogLine(strFolder, files, swap.GetStatusText());
    return FALSE;
  }
  const CString strPending = swap.GetPendingPath(), strProgram = swap.GetProgramPath();
  CString strOld, strNew;
  WORD old[4] = {0, 0, 0, 0}, now[4] = {0, 0, 0, 0};
  const BOOL bOld = files.GetFileVersion(strProgram, strOld, &old[0], &old[1], &old[2], &old[3]);
  const BOOL bNew = files.GetFileVersion(strPending, strNew, &now[0], &now[1], &now[2], &now[3]);
  if (bOld && bNew && std::lexicographical_compare(now, now + 4, old, old + 4)) {
    // Left from before a newer install: it would take the user back, and never becomes current.
    files.RemoveFile(strPending, FALSE);
    WriteLogLine(strFolder, files,
                 "The waiting update '" + strPending + "' of version " + strNew +
                     " was removed: the installed KLVSZB.exe is of the newer version " + strOld + ".");
    return FALSE;
  }
  // The extension starts the program only when it does not run, so the swap is tried once.
  if (!swap.SwapIn(1, 0)) {
    WriteLogLine(strFolder, files, swap.GetStatusText());
    return FALSE;
  }
  WriteLogLine(strFolder, files,
               "KLVSZB.exe updated from version " + (strOld.IsEmpty() ? CString("unknown") : strOld) + " to version " +
                   (strNew.IsEmpty() ? CString("unknown") : strNew) + ".");
  return TRUE;
}

// ---- Log --------------------------------------------------------------------------------------

BOOL CZBContext::HaveInstallFolder() {
  if (m_strInstallFolder.IsEmpty()) m_strInstallFolder = ReadInstallFolder();
  return !m_strInstallFolder.IsEmpty();
}

void CZBContext::WriteLog(const CString& strText) {
  if (!HaveInstallFolder()) return;
  WriteLogLine(m_strInstallFolder, m_Files, strText);
}

void CZBContext::WriteLogLine(const CString& strFolder, CFileSystem& files, const CString& strText) {
  if (strFolder.IsEmpty()) return;
  CString strLine = FormatDateTime(CTime::GetCurrentTime()) + ": Ext " + Decimal(g_nMainId.load()) + ": " + strText;
  files.AppendLogLine(strFolder + kLogName, strLine, kLogLimit);
}

void CZBContext::WriteStartupLines() {
  WriteLog("*********************************************");
  WriteLog("Starting up");
  CSystemInfo info;
  CString strName, strVersion;
  BOOL bIsNT = FALSE;
  if (info.GetOSVersion(strName, strVersion, bIsNT)) WriteLog("OS: " + strName + "; " + strVersion);
  CString strOutlook;
  if (GetOutlookVersion(strOutlook)) WriteLog("Outlook: " + strOutlook);
}

BOOL GetOutlookVersion(CString& strVersion) {
  CRegistryKey key;
  if (!key.Open(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\OUTLOOK.EXE", KEY_READ))
    return FALSE;
  CString strPath;
  if (!key.GetStringValue("", strPath, "", TRUE) || strPath.IsEmpty()) return FALSE;
  CFileSystem files;
  return files.GetFileVersion(strPath, strVersion);
}
