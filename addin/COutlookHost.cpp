#include "addin/COutlookHost.h"

#include "corelib/CCommandTextSender.h"
#include "corelib/CDateTimeFormat.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CSystemInfo.h"
#include "platform/win/WinClipboard.h"
#include "platform/win/WinGdi.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinMessages.h"
#include "platform/win/WinResources.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinTime.h"
#include "platform/win/WinWindows.h"

namespace {

const DWORD kLogLimit = 102400;
const char kProgramName[] = "KLVSZB.exe";
// The longest a click waits for the texts before it to be taken (on the client's own thread):
// a tray program slow to take them is waited for, one that hangs costs the click.
const DWORD kTurnMillis = 3000;

CString Decimal(LONGLONG n) {
  CString s;
  s.Format("%lld", n);
  return s;
}

// A property of an item read by its name; the result is released by the caller.
HRESULT ReadByName(IDispatch* pItem, const char* pszName, VARIANT& result) {
  VariantInit(&result);
  BSTR name = platform::BstrFromText(pszName);
  LPOLESTR names[1] = {name};
  DISPID id = DISPID_UNKNOWN;
  HRESULT hr = pItem->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
  SysFreeString(name);
  if (FAILED(hr)) return hr;
  DISPPARAMS none = {NULL, NULL, 0, 0};
  return pItem->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, NULL, NULL);
}

// The user's clipboard entry, kept while a button's picture passes through the clipboard.
struct CClipboardKeeper {
  UINT nFormat = 0;
  HANDLE hBitmap = NULL;
  CString strText;

  void Keep() {
    if (::IsClipboardFormatAvailable(CF_BITMAP)) {
      nFormat = CF_BITMAP;
      hBitmap = ::GetClipboardData(CF_BITMAP);
    } else if (::IsClipboardFormatAvailable(CF_TEXT)) {
      nFormat = CF_TEXT;
      strText = static_cast<LPCSTR>(::GetClipboardData(CF_TEXT));
    }
  }
  void PutBack() {
    if (!::OpenClipboard(NULL)) return;
    ::EmptyClipboard();
    if (nFormat == CF_BITMAP)
      ::SetClipboardData(CF_BITMAP, hBitmap);
    else if (nFormat == CF_TEXT)
      ::SetClipboardData(CF_TEXT, const_cast<LPSTR>(static_cast<LPCSTR>(strText)));
    ::CloseClipboard();
  }
};

}  // namespace

CString WideToString(BSTR text) {
  CString result = platform::NarrowBstr(text).c_str();
  int n = result.GetLength();
  if (n >= 2) {
    unsigned char last = static_cast<unsigned char>(result[n - 1]);
    if (last <= 32 || last == 127) result = result.Left(n - 1);
  }
  return result;
}

COutlookHost::COutlookHost(LPCTSTR pszWindowTitle, LPCTSTR pszLogFileName)
    : m_strLogFileName(pszLogFileName), m_strWindowTitle(pszWindowTitle) {}

COutlookHost::~COutlookHost() {
  if (m_pControls) m_pControls->Release();
  if (m_pExplorer) m_pExplorer->Release();
}

BOOL COutlookHost::ConnectStep(HRESULT hr, IUnknown* pResult, LPCTSTR pszFailure) {
  if (SUCCEEDED(hr) && pResult) return TRUE;
  m_Status.SetText(pszFailure);
  WriteLog(m_Status.GetText());
  return FALSE;
}

BOOL COutlookHost::Connect(IDispatch* pApplication) {
  _Application* pApp = NULL;
  _CommandBars* pBars = NULL;
  CommandBar* pBar = NULL;
  BOOL bDone = FALSE;
  WriteLog("Connecting to Outlook");
  HRESULT hr = pApplication ? pApplication->QueryInterface(IID__Application, reinterpret_cast<void**>(&pApp)) : E_POINTER;
  if (ConnectStep(hr, pApp, "Could not obtain an interface to the Outlook application.")) {
    WriteLog("Retrieving explorer");
    hr = pApp->get_ActiveExplorer(&m_pExplorer);
    if (ConnectStep(hr, m_pExplorer, "Could not obtain an interface to the active explorer in Outlook.")) {
      WriteLog("Retrieving toolbars");
      hr = m_pExplorer->get_CommandBars(&pBars);
      if (ConnectStep(hr, pBars, "Could not obtain an interface to the toolbar in Outlook.")) {
        WriteLog("Retrieving standard toolbar");
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_BSTR;
        index.bstrVal = platform::BstrFromText("Standard");
        hr = pBars->get_Item(index, &pBar);
        VariantClear(&index);
        if (ConnectStep(hr, pBar, "Could not obtain an interface to the standard toolbar in Outlook.")) {
          WriteLog("Retrieving toolbar controls");
          hr = pBar->get_Controls(&m_pControls);
          if (ConnectStep(hr, m_pControls, "Could not obtain an interface to the buttons on the toolbar in Outlook.")) {
            WriteLog("Main connection complete");
            bDone = TRUE;
          }
        }
      }
    }
  }
  if (pBar) pBar->Release();
  if (pBars) pBars->Release();
  if (pApp) pApp->Release();
  return bDone;
}

BOOL COutlookHost::PutFaceFromClipboard(HINSTANCE hModule, _CommandBarButton* pButton, UINT nBitmapId, BOOL& bFailed) {
  HANDLE hBitmap = ::LoadImageA(hModule, MAKEINTRESOURCE(nBitmapId), IMAGE_BITMAP, 0, 0,
                                LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT);
  if (!hBitmap) {
    m_Status.SetText("Could not load the toolbar bitmap resource with ID: " + Decimal(nBitmapId));
    m_Status.AddWin32Error(::GetLastError());
    bFailed = TRUE;
    return TRUE;
  }
  // The picture passes through the clipboard; what the user had there is put back after.
  CClipboardKeeper keeper;
  keeper.Keep();
  LPCSTR pszFailure = NULL;
  BOOL bOpen = ::OpenClipboard(NULL);
  if (!bOpen)
    pszFailure = "Could not open the clip picture.";
  else if (!::EmptyClipboard())
    pszFailure = "Could not empty the clip picture.";
  else if (!::SetClipboardData(CF_BITMAP, hBitmap))
    pszFailure = "Could not set the clip picture.";
  DWORD dwError = pszFailure ? ::GetLastError() : 0;
  if (bOpen) ::CloseClipboard();
  ::DeleteObject(hBitmap);
  if (pszFailure) {
    m_Status.SetText(pszFailure);
    m_Status.AddWin32Error(dwError);
    keeper.PutBack();
    return FALSE;
  }
  HRESULT hr = pButton->PasteFace();
  keeper.PutBack();
  if (FAILED(hr)) {
    m_Status.SetText("Could not paste the bitmap onto the toolbar button.");
    m_Status.AddWin32Error(DWORD(hr));
    bFailed = TRUE;
  }
  return TRUE;
}

BOOL COutlookHost::AddButton(HINSTANCE hModule, _CommandBarButton*& pButton, const CString& strCaption,
                             UINT nBitmapId, BOOL bBeginGroup) {
  pButton = NULL;
  m_Status.ClearText();
  CommandBarControl* pControl = NULL;
  VARIANT type, temporary;
  VariantInit(&type);
  type.vt = VT_I4;
  type.lVal = msoControlButton;
  VariantInit(&temporary);
  temporary.vt = VT_I2;
  temporary.iVal = -1;
  HRESULT hr = m_pControls ? m_pControls->Add(type, VariantMissing(), VariantMissing(), VariantMissing(), temporary, &pControl)
                           : E_POINTER;
  if (SUCCEEDED(hr) && pControl) pControl->QueryInterface(IID__CommandBarButton, reinterpret_cast<void**>(&pButton));
  if (pControl) pControl->Release();
  BOOL bFailed = FALSE;
  if (!pButton) {
    m_Status.SetText("The toolbar would not accept a new button.");
    bFailed = TRUE;
  } else {
    pButton->put_Style(msoButtonIconAndCaption);
    if (!PutFaceFromClipboard(hModule, pButton, nBitmapId, bFailed)) return FALSE;
    BSTR caption = platform::BstrFromText(static_cast<LPCSTR>(strCaption));
    pButton->put_BeginGroup(bBeginGroup ? VARIANT_TRUE : VARIANT_FALSE);
    pButton->put_Visible(VARIANT_TRUE);
    pButton->put_TooltipText(caption);
    // The button shows its caption beside the picture, so it is given one too.
    pButton->put_Caption(caption);
    pButton->put_Enabled(VARIANT_TRUE);
    SysFreeString(caption);
  }
  if (!bFailed) return TRUE;
  m_Status.AddLine("Could not add the new toolbar button '" + strCaption + "'.", FALSE);
  WriteLog(m_Status.GetText());
  return FALSE;
}

BOOL COutlookHost::GetSelectionInfo(CMapStringToString& map) { return GetFolderInfo(map) && GetMessagesInfo(map); }

BOOL COutlookHost::GetFolderInfo(CMapStringToString& map) {
  MAPIFolder* pFolder = NULL;
  HRESULT hr = m_pExplorer ? m_pExplorer->get_CurrentFolder(&pFolder) : E_POINTER;
  if (FAILED(hr) || !pFolder) {
    m_Status.SetText("Could not access the current selected mail folder.");
    m_Status.AppendCode(hr);
    return FALSE;
  }
  BSTR id = NULL;
  hr = pFolder->get_StoreID(&id);
  CString strStore = SUCCEEDED(hr) ? WideToString(id) : CString();
  SysFreeString(id);
  BOOL bDone = FALSE;
  if (strStore.IsEmpty()) {
    m_Status.SetText("Could not retrieve the message store ID of the current selected mail folder.");
  } else {
    map.SetAt("Store ID", strStore);
    id = NULL;
    hr = pFolder->get_EntryID(&id);
    CString strFolder = SUCCEEDED(hr) ? WideToString(id) : CString();
    SysFreeString(id);
    if (strFolder.IsEmpty())
      m_Status.SetText("Could not retrieve the folder ID of the current selected mail folder.");
    else {
      map.SetAt("Folder ID", strFolder);
      bDone = TRUE;
    }
  }
  // Released on every path; the first failure ends the reading.
  pFolder->Release();
  if (!bDone) m_Status.AppendCode(hr);
  return bDone;
}

BOOL COutlookHost::GetMessagesInfo(CMapStringToString& map) {
  Selection* pSelection = NULL;
  LONG nCount = 0;
  HRESULT hr = m_pExplorer ? m_pExplorer->get_Selection(&pSelection) : E_POINTER;
  if (SUCCEEDED(hr) && pSelection) hr = pSelection->get_Count(&nCount);
  if (FAILED(hr) || !pSelection) {
    if (pSelection) pSelection->Release();
    m_Status.SetText("No messages are currently selected or they could not be accessed.");
    m_Status.AppendCode(hr);
    return FALSE;
  }
  static const char* kFailures[] = {"Could not access the ID of the message.", "Could not access the class of the message.",
                                    "Could not access the read/unread flag of the message.",
                                    "Could not access the sent/unsent flag of the message."};
  static const char* kNames[] = {"EntryID", "MessageClass", "UnRead", "Sent"};
  for (LONG p = 1; p <= nCount; ++p) {
    IDispatch* pItem = NULL;
    VARIANT index;
    VariantInit(&index);
    index.vt = VT_I4;
    index.lVal = p;
    hr = pSelection->Item(index, &pItem);
    const char* pszFailure = (FAILED(hr) || !pItem) ? "Could not access the message." : NULL;
    VARIANT values[4];
    for (int k = 0; k < 4; ++k) VariantInit(&values[k]);
    for (int k = 0; k < 4 && !pszFailure; ++k) {
      hr = ReadByName(pItem, kNames[k], values[k]);
      BOOL bEmpty = k < 2 ? values[k].vt != VT_BSTR || SysStringLen(values[k].bstrVal) == 0 : values[k].vt != VT_BOOL;
      if (FAILED(hr) || bEmpty) pszFailure = kFailures[k];
    }
    if (!pszFailure) {
      CString prefix = "Message " + Decimal(p - 1) + " ";
      int nFlags = (values[2].boolVal ? 0 : 1) + (values[3].boolVal ? 0 : 8);
      map.SetAt(prefix + "ID", WideToString(values[0].bstrVal));
      map.SetAt(prefix + "Class", WideToString(values[1].bstrVal));
      map.SetAt(prefix + "Flags", Decimal(nFlags));
      map.SetAt(prefix + "Type", "5");
    }
    for (int k = 0; k < 4; ++k) VariantClear(&values[k]);
    if (pItem) pItem->Release();
    if (pszFailure) {
      pSelection->Release();
      m_Status.SetText(pszFailure);
      m_Status.AddLine(nCount == 1 ? CString("Could not access or retrieve information about the selected message.")
                                   : "Could not access or retrieve information about selected message " + Decimal(p) + ".",
                       FALSE);
      m_Status.AppendCode(hr);
      return FALSE;
    }
  }
  pSelection->Release();
  map.SetAt("Total Messages", Decimal(nCount));
  return TRUE;
}

BOOL COutlookHost::FindMainWindow(const CString& strFolder, DWORD dwStart) {
  m_hMainWnd = NULL;
  // Only the installed tray program is told the user's selection.
  if (strFolder.IsEmpty()) return FALSE;
  for (BOOL bFirst = TRUE;; bFirst = FALSE) {
    if (CSystemInfo::FindProgramWindow(m_strWindowTitle, strFolder + kProgramName, m_hMainWnd)) return TRUE;
    // A window that holds a text not yet read has that text for its title: while the tray
    // program runs, it is looked for until the turn would have come.
    CSystemInfo info;
    BOOL bRunning = FALSE;
    if (bFirst && (!info.IsProcessRunning(kProgramName, bRunning) || !bRunning)) break;
    if (::GetTickCount() - dwStart >= kTurnMillis) break;
    ::Sleep(5);
  }
  m_hMainWnd = NULL;
  return FALSE;
}

void COutlookHost::SendToMain(int nEvent, CMapStringToString& map, BOOL bSynchronous) {
  const DWORD dwStart = ::GetTickCount();
  CString strFolder = CRegistryKey::GetAppPath("Kelvanta");
  if ((!m_hMainWnd || !::IsWindow(m_hMainWnd)) && !FindMainWindow(strFolder, dwStart)) return;
  map.SetAt("Main ID", "COMADDIN");
  map.SetAt("Context", "2");
  map.SetAt("Event ID", Decimal(nEvent));
  CString strText;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    CString key, value;
    map.GetNextAssoc(pos, key, value);
    strText += "%%%" + key + "$$$" + value;
  }
  // After the client extension's texts of this process that wait to be sent, then in turn with
  // every other sender; a command that finds no turn in time is dropped, as one that finds no
  // tray program.
  static HANDLE hNothingWaiting = CCommandTextSender::OpenNothingWaitingEvent();
  if (hNothingWaiting) ::WaitForSingleObject(hNothingWaiting, kTurnMillis);
  const DWORD dwElapsed = ::GetTickCount() - dwStart;
  // This is the client's own thread: the tray program's being busy must not hold it longer.
  CString strToLog;
  CCommandTextSender::Send(m_hMainWnd, m_strWindowTitle, strText, strFolder,
                           dwElapsed >= kTurnMillis ? 0 : kTurnMillis - dwElapsed,
                           CCommandTextSender::kWithinTime | (bSynchronous ? CCommandTextSender::kSendUserMessage : 0),
                           &strToLog);
  if (!strToLog.IsEmpty()) WriteLog(strToLog);
}

void COutlookHost::WriteLog(const CString& strMessage) {
  CString strText = strMessage;
  strText.Replace("\n", "; ");
  CTime now = CTime::GetCurrentTime();
  if (m_strLogFolder.IsEmpty()) m_strLogFolder = CRegistryKey::GetAppPath("Kelvanta");
  if (m_strLogFolder.IsEmpty()) return;
  m_Files.AppendLogLine(m_strLogFolder + m_strLogFileName, FormatDateTime(now) + ": AddIn: " + strText, kLogLimit);
}
