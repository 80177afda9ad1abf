// The add-in's side of the client: the "Standard" toolbar of the active main window, buttons
// with a picture from the add-in's resources, the current folder and the selected messages
// read into a command map, the command sent to the tray program, and the add-in's log lines.
#pragma once

#include "corelib/CFileSystem.h"
#include "corelib/CStatusMessage.h"
#include "platform/com/OutlookModel.h"
#include "platform/mfc/CMapStringToString.h"

class COutlookHost {
 public:
  COutlookHost(LPCTSTR pszWindowTitle, LPCTSTR pszLogFileName);
  ~COutlookHost();

  BOOL Connect(IDispatch* pApplication);
  BOOL AddButton(HINSTANCE hModule, _CommandBarButton*& pButton, const CString& strCaption, UINT nBitmapId,
                 BOOL bBeginGroup);
  BOOL GetSelectionInfo(CMapStringToString& map);
  BOOL GetFolderInfo(CMapStringToString& map);
  BOOL GetMessagesInfo(CMapStringToString& map);
  void SendToMain(int nEvent, CMapStringToString& map, BOOL bSynchronous);
  void WriteLog(const CString& strMessage);

  CStatusMessage m_Status;

 private:
  // The installed tray program's window into the cache; FALSE when there is none (waiting, while
  // the program runs, at most until a click's turn would have come, counted from dwStart).
  BOOL FindMainWindow(const CString& strFolder, DWORD dwStart);
  BOOL ConnectStep(HRESULT hr, IUnknown* pResult, LPCTSTR pszFailure);
  BOOL PutFaceFromClipboard(HINSTANCE hModule, _CommandBarButton* pButton, UINT nBitmapId, BOOL& bFailed);

  CString m_strLogFileName;
  CString m_strLogFolder;
  CString m_strWindowTitle;
  HWND m_hMainWnd = NULL;
  CFileSystem m_Files;
  CommandBarControls* m_pControls = NULL;
  _Explorer* m_pExplorer = NULL;
};

// The client's wide text in the system's code page; a last character that is a control
// character, a blank or 127 is dropped when the text has at least two.
CString WideToString(BSTR text);
