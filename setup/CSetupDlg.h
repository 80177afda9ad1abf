// The setup window: the full-screen background behind the install's pages, holding the state
// of the run (what the file lists say, the folders, the flags of the command line), whose
// progress work is the stage sequence of an install or update.
#pragma once

#include "corelib/CFileSystem.h"
#include "corelib/CIndexedArray.h"
#include "corelib/CRegistryKey.h"
#include "corelib/CServerManifest.h"
#include "setup/CBackgroundDlg.h"
#include "setup/CClientConfig.h"
#include "setup/CInstallLog.h"
#include "setup/CSetupFileRecord.h"
#include "setup/CSetupRegRecord.h"

class CKLVProgressDlg;

// The copy stage's work: CopyFiles of the one setup window.
int CopyWorkCallback(CKLVProgressDlg* pProgress);
// Every compressed extension of the name (".ex_", ".da_", ".hl_", ".tl_", ".md_", ".dl_")
// expanded, in place.
void ExpandCompressedName(CString& strName);

class CSetupDlg : public CBackgroundDlg {
 public:
  CSetupDlg();
  ~CSetupDlg() override;

  // The one setup window of the program (the most recently constructed).
  static CSetupDlg* GetSetupWindow();

  BOOL OnInitDialog() override;
  int RunStages();

  // ---- File lists ------------------------------------------------------------------------
  BOOL ReadFileLists();
  BOOL ReadFileList(const CString& strPath, BOOL bRequired = FALSE);
  BOOL IsFileListed(const CString& strName) const;

  // ---- Office -----------------------------------------------------------------------------
  void DetectOfficeVersion();

  // ---- Pages ------------------------------------------------------------------------------
  BOOL ShowWelcomePage();
  BOOL ShowAgreementPage();
  BOOL ShowRequirementsPage();
  BOOL CheckExchangeAdministrator();
  BOOL ChooseInstallFolder();
  void ShowFinishPage();

  // ---- Install stages ---------------------------------------------------------------------
  BOOL UpgradeEarlierProduct();
  BOOL OpenInstallLog();
  void LogExtraFiles();
  void LogClientInstall();
  BOOL CreateSubfolders();
  BOOL RunCopyStage();
  int CopyFiles(CKLVProgressDlg* pProgress);
  BOOL MergeComponentList();
  BOOL WriteRegistryEntries();
  void CreateShortcuts();
  BOOL CopyFileList();

  // ---- The setup state --------------------------------------------------------------------
  CIndexedArray<CSetupFileRecord> m_FileRecords;
  CIndexedArray<CSetupRegRecord> m_RegRecords;
  CIndexedArray<CClientConfig> m_ClientConfigs;
  CStringArray m_Subfolders;
  CStringArray m_ExtraFiles;
  CStringArray m_Components;
  CStringArray m_RequiredOs;
  CStringArray m_RequiredApps;
  CString m_strCopyName;
  HMODULE m_hProductModule;
  HBITMAP m_hProductBitmap;
  int m_bClientManager;
  CInstallLog m_InstallLog;
  CString m_strFinalCommand;
  CString m_strEarlierProduct;
  CString m_strUpgradeNotice;
  int m_bUndoRegistry;
  CString m_strFinishNotice;
  CString m_strProductName;
  CString m_strProductCode;
  CFileSystem m_FileSystem;
  int m_bBaseMode;
  int m_bSilent;
  int m_bUpdateMode;
  CString m_strServerName;
  CString m_strInstallFolder;
  int m_bOffice10;
  // Set when the files come from a server share ("-base" with a server, "-configs"): every
  // list and file taken from there must pass the share's signed file list.
  int m_bFromShare;
  // The run's outcome for the program's exit code: 0 done or left on a first page, 1 failed.
  int m_nExitCode;
  // List lines refused because a name in them leads outside its folder; a run that refused
  // any ends with exit code 1, whatever else it installed.
  int m_nRefusedLines;
  // Where the outcome is left when the object is deleted (may be NULL).
  int* m_pnExitCode;

  // The signed file list of the server folder, loaded when files come from a server share.
  CServerManifest m_Manifest;

 protected:
  int DoWork() override;

 private:
  // What a list line did to the setup state.
  enum LineResult { LINE_IGNORED, LINE_TAKEN, LINE_REFUSED };
  LineResult ReadListLine(const CString& strLine);
  LineResult ReadFileRecord(const CString& strValue);
  LineResult ReadShortcutRecord(const CString& strValue);
  LineResult ReadRegistryRecord(const CString& strValue, int nType);
  // A list that cannot be used: its message in a box unless silent; FALSE.
  BOOL RefuseList(const CString& strText);
  // The folder the listed files come from.
  CString GetFileSourceFolder() const;
  // Loads the share's signed file list once; FALSE (with a box unless silent) when missing
  // or invalid.
  BOOL LoadServerManifest(const CString& strFolder);
  // Checks a file taken from the share against its signed list; a box unless silent.
  BOOL CheckServerFile(const CString& strName, const CString& strPath);
  BOOL RegistryFailure(CRegistryKey& key);
  BOOL LogLine(const CString& strLine);
  BOOL IsExtraFile(const CString& strName) const;
  // Deletes the waiting copy beside an installed file once the install's file is in place.
  void RemoveStalePendingCopy(const CString& strSource, const CString& strTarget);
  void ShowFailureBox();
  void RunFinalCommand();

  CString m_strManifestFolder;
  int m_bManifestLoaded;
};
