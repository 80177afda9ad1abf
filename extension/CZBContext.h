// The product's context: the Zorbel menus of the main and message windows, the toolbar
// buttons of the main window, the events it sends to the tray program, and the extension log.
#pragma once

#include "corelib/CFileSystem.h"
#include "extension/CExtContext.h"
#include "platform/mfc/CMapStringToString.h"

class CZBContext : public CExtContext {
  DECLARE_DYNCREATE(CZBContext)

 public:
  CZBContext() = default;
  ~CZBContext() override;

  // What a sender thread owns: the command text and what it needs to start the tray program.
  struct CSendJob {
    CString m_strText;
    CString m_strInstallFolder;
    CFileSystem m_Files;
    // Outlook's closing is delivered to a running tray program only; it starts none.
    BOOL m_bMayStart = TRUE;
    // When it was handed over (GetTickCount): it is tried for a bounded time from then.
    DWORD m_dwHandedOver = 0;
  };

  void InitContext() override;
  void GetToolbarButtons(UINT* pItemIds, UINT* pBitmapIds, HINSTANCE* pModules, UINT* pStringIds) override;
  void OnContextInstalled(CExtCallback& callback) override;
  BOOL OnMenuCommand(CExtCallback& callback, UINT nItemId) override;
  BOOL OnWindowClose(CExtCallback& callback) override;

  void AddFolderIds(CExtCallback& callback, CMapStringToString& map);
  void AddMessageIds(CExtCallback& callback, CMapStringToString& map);
  void AddSelectedMessages(CExtCallback& callback, CMapStringToString& map);
  void SendEvent(CExtCallback& callback, int nEvent, CMapStringToString& map);

  static void DeliverCommandText(CSendJob* pJob);
  static void StartMainProgram(CSendJob* pJob);
  static BOOL UpdateMainProgram(CSendJob* pJob);

  void WriteLog(const CString& strText);
  void WriteStartupLines();
  // One extension log line into the folder's log (nothing without a folder).
  static void WriteLogLine(const CString& strFolder, CFileSystem& files, const CString& strText);

  // The process-wide values.
  static LONG GetMainId();
  // For tests: forget the process's Main ID, Outlook-open flag and window.
  static void ResetProcessValues();

  // The extension's own module, for its bitmaps and strings (the program's when it was not
  // loaded as a library).
  static HINSTANCE GetModule();
  static void SetModule(HINSTANCE hModule);

  static const char kWindowTitle[];
  static const char kProgramName[];
  static const char kPendingName[];

 protected:
  void ReportMenuFailure(const CString& strText, HMENU hTools, const void* pItem, const MENUITEMINFOA& info) override;

 private:
  void AddIdsOf(CExtCallback& callback, CMapStringToString& map, LPCSTR pszObjectKey, BOOL bMessage);
  BOOL HaveInstallFolder();

  CString m_strInstallFolder;
  BOOL m_bOutlookOpen = FALSE;
  BOOL m_bCountedMainWindow = FALSE;
  CFileSystem m_Files;
};

// The file version of the OUTLOOK.EXE that Windows registers.
BOOL GetOutlookVersion(CString& strVersion);
