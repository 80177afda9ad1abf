// The server update: the server folder named in the install folder, its redirect, the copy of
// its newer files, the administrator's defaults and spam lists taken from the "ZB%Default"
// pseudo-profile, and the waiting extension library put in place at quit.
//
// The server folder is writable by more people than the administrator, so nothing of it is
// installed, followed or swapped in unless the folder's signed file list vouches for the very
// bytes used: each file is copied into the install folder's Temp folder first, checked there,
// and installed from that copy.
#include <cstdio>

#include "corelib/CPendingSwap.h"
#include "corelib/StringUtils.h"
#include "engine/tray/CProcessorApp.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"

namespace {

const char kLocationFileName[] = "ZB - Server Location.dat";
const char kRedirectFileName[] = "ZB - Server Redirect.txt";
const char kInstallLogName[] = "SetupZB.log";
const char kStagingFolderName[] = "Temp\\";
const char kAdminProfileName[] = "ZB%Default";
const char kExtensionName[] = "ZBExt.dll";
const int kSwapTries = 61;
const DWORD kSwapPause = 100;
const LONGLONG kCheckHours = 3;

// Names the copy never takes, compared as listed.
BOOL IsSetupFileName(const CString& strName) {
  return strName == "Setup.exe" || strName == "Files.dat" || strName == "Product.dat";
}

// The programs that are in use while the copy runs: Outlook holds the extension, and the tray
// program runs from its own file.
BOOL IsHeldProgramName(CString strName) {
  strName.MakeUpper();
  return strName == "ZBEXT.DLL" || strName == "KLVSZB.EXE";
}

}  // namespace

void EngineCycleCallback() {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  if (pApp) pApp->CheckServerLocationDue();
}

void CProcessorApp::CheckServerLocationDue() {
  CTimeSpan since = CTime::GetCurrentTime() - m_LastServerCheck;
  if (since.GetTotalSeconds() / 3600 < kCheckHours) return;
  if (m_pConfig && CConfigZB::ReadFlag(m_pConfig->m_nPauses)) {
    // A window that paused the engine may be changing the settings the check replaces.
    m_pConfig->WaitWhilePaused();
    if (CConfigZB::ReadFlag(m_pConfig->m_bStopRequested)) return;
  }
  CheckServerLocation();
}

void CProcessorApp::CheckServerLocation() {
  const CString strLocation = m_strInstallFolder + kLocationFileName;
  m_LastServerCheck = CTime::GetCurrentTime();
  BOOL bFound = FALSE;
  if (!m_ServerFiles.FileExists(strLocation, bFound)) {
    WriteLog(m_ServerFiles.GetStatusText());
    return;
  }
  if (!bFound) return;
  CString strFolder;
  if (!m_ServerFiles.ReadTextFile(strLocation, strFolder)) {
    WriteLog(m_ServerFiles.GetStatusText());
    return;
  }
  if (strFolder.IsEmpty()) return;
  AddTrailingBackslash(strFolder);
  if (!m_ServerFiles.FolderExists(strFolder, bFound)) {
    WriteLog(m_ServerFiles.GetStatusText());
    return;
  }
  if (!bFound) {
    WriteLog("The update location '" + strFolder + "' does not exist.");
    return;
  }
  WriteLog("Checking server location '" + strFolder + "'...");
  FollowServerRedirect(strFolder);
  CopyServerFiles(strFolder);
  ApplyAdminDefaults();
  ApplyAdminSpamRules();
}

BOOL CProcessorApp::CheckServerFileListed(CServerManifest& manifest, const CString& strName) {
  if (manifest.IsListed(strName)) return TRUE;
  // Reads nothing for a name that is not listed; it only words the refusal.
  manifest.CheckListedFile(strName);
  WriteLog(manifest.GetStatusText());
  return FALSE;
}

BOOL CProcessorApp::StageServerFile(CServerManifest& manifest, const CString& strFolder, const CString& strName,
                                    CString& strStagedPath) {
  const CString strStagingFolder = m_strInstallFolder + kStagingFolderName;
  char suffix[16];
  // Two tray programs of one install folder (two users) never share a staged copy.
  std::snprintf(suffix, sizeof suffix, ".%lx", static_cast<unsigned long>(::GetCurrentProcessId()));
  const CString strSource = strFolder + strName;
  strStagedPath = strStagingFolder + strName + suffix;
  if (!m_ServerFiles.MakeDirectory(strStagingFolder) || !m_ServerFiles.CopyOneFile(strSource, strStagedPath)) {
    WriteLog(m_ServerFiles.GetStatusText());
    m_ServerFiles.RemoveFile(strStagedPath);
    return FALSE;
  }
  if (!manifest.CheckFile(strName, strStagedPath)) {
    CString text = manifest.GetStatusText();
    text.Replace(strStagedPath, strSource);
    WriteLog(text);
    m_ServerFiles.RemoveFile(strStagedPath);
    return FALSE;
  }
  return TRUE;
}

BOOL CProcessorApp::CheckServerFolder(const CString& strFolder) {
  CServerManifest manifest;
  CStringArray names;
  BOOL bChecked = manifest.Load(strFolder);
  if (bChecked) manifest.GetNames(names);
  for (INT_PTR i = 0; bChecked && i < names.GetSize(); i++) bChecked = manifest.CheckListedFile(names[i]);
  if (!bChecked) WriteLog(manifest.GetStatusText());
  return bChecked;
}

void CProcessorApp::FollowServerRedirect(CString& strServerFolder) {
  const CString strRedirect = strServerFolder + kRedirectFileName;
  const CString strLocation = m_strInstallFolder + kLocationFileName;
  BOOL bFound = FALSE;
  if (!m_ServerFiles.FileExists(strRedirect, bFound)) {
    WriteLog(m_ServerFiles.GetStatusText());
    return;
  }
  if (!bFound) return;
  // Only a redirect the administrator signed moves this installation, and the text followed is
  // the checked copy's.
  CServerManifest manifest;
  if (!manifest.Load(strServerFolder)) {
    WriteLog(manifest.GetStatusText());
    return;
  }
  CString strStaged;
  if (!CheckServerFileListed(manifest, kRedirectFileName) ||
      !StageServerFile(manifest, strServerFolder, kRedirectFileName, strStaged)) {
    return;
  }
  CString strNewFolder;
  const BOOL bRead = m_ServerFiles.ReadTextFile(strStaged, strNewFolder);
  if (!bRead) WriteLog(m_ServerFiles.GetStatusText());
  m_ServerFiles.RemoveFile(strStaged);
  if (!bRead) return;
  AddTrailingBackslash(strNewFolder);
  WriteLog("Server redirect to '" + strNewFolder + "'...");
  if (!m_ServerFiles.FolderExists(strNewFolder, bFound)) {
    WriteLog(m_ServerFiles.GetStatusText());
    return;
  }
  if (!bFound) {
    WriteLog("The new path does not exist or could not be reached.");
    return;
  }
  // The location file is rewritten for good: the new folder must carry a list signed with the
  // machine's key that its files match.
  if (!CheckServerFolder(strNewFolder)) return;
  strServerFolder = strNewFolder;
  if (m_ServerFiles.WriteLine(strLocation, strNewFolder, TRUE, FALSE))
    WriteLog("Server path updated successfully.");
  else
    WriteLog(m_ServerFiles.GetStatusText());
}

void CProcessorApp::CopyServerFiles(const CString& strServerFolder) {
  BOOL bFound = FALSE;
  if (!m_ServerFiles.FolderExists(strServerFolder, bFound)) {
    WriteLog(m_ServerFiles.GetStatusText());
    return;
  }
  if (!bFound) {
    WriteLog("Server location does not exist.");
    return;
  }
  CStringArray names;
  if (!m_ServerFiles.ListFolderEntries(strServerFolder, names)) {
    WriteLog(m_ServerFiles.GetStatusText());
    return;
  }
  // Without a valid signed list nothing of the folder is taken.
  CServerManifest manifest;
  if (!manifest.Load(strServerFolder)) {
    WriteLog(manifest.GetStatusText());
    return;
  }
  const CString strInstallLog = m_strInstallFolder + kInstallLogName;
  for (INT_PTR i = 0; i < names.GetSize(); i++) {
    const CString& strName = names[i];
    if (IsSetupFileName(strName) || CServerManifest::IsManifestName(strName)) continue;
    const BOOL bPending = IsHeldProgramName(strName);
    const CString strTarget = m_strInstallFolder + strName;
    BOOL bExists = FALSE;
    const BOOL bNew = !m_ServerFiles.FileExists(strTarget, bExists) || !bExists;
    if (!CheckServerFileListed(manifest, strName)) continue;
    // A current file is left alone without being fetched, as the install below would leave it.
    CTime sourceTime;
    CTime targetTime;
    if (!bNew && m_ServerFiles.QueryFileTime(strServerFolder + strName, sourceTime) &&
        m_ServerFiles.QueryFileTime(strTarget, targetTime) &&
        CFileSystem::IsInstalledCopyCurrent(sourceTime, targetTime)) {
      continue;
    }
    CString strStaged;
    if (!StageServerFile(manifest, strServerFolder, strName, strStaged)) continue;
    const CString strStagedName = CFileSystem::GetFileNamePart(strStaged);
    const BOOL bInstalled = m_ServerFiles.InstallFile(strStagedName, strName, m_strInstallFolder + kStagingFolderName,
                                                      m_strInstallFolder, FALSE, FALSE, FALSE, bPending);
    if (!bInstalled) {
      CString text = m_ServerFiles.GetStatusText();
      text.Replace(strStaged, strServerFolder + strName);
      WriteLog(text);
    }
    m_ServerFiles.RemoveFile(strStaged);
    if (!bInstalled || !bNew) continue;
    if (!m_ServerFiles.WriteLine(strInstallLog, "FILE  : " + strTarget, FALSE, FALSE))
      WriteLog(m_ServerFiles.GetStatusText());
  }
}

void CProcessorApp::ApplyAdminDefaults() {
  if (!m_pConfig) return;
  CConfigZB defaults;
  defaults.m_strProfileName = kAdminProfileName;
  if (!m_pConfig->ReadAdmin(defaults.GetAdminFileName())) WriteLog(m_pConfig->m_Status.GetText());
  if (!m_pConfig->WriteAdmin("")) WriteLog(m_pConfig->m_Status.GetText());
}

void CProcessorApp::ApplyAdminSpamRules() {
  if (!m_pConfig) return;
  CConfigZB defaults;
  defaults.m_strProfileName = kAdminProfileName;
  if (!defaults.ReadAll()) {
    WriteLog(defaults.m_Status.GetText());
    return;
  }
  CConfigZB::SpamSettings& spam = m_pConfig->m_Spam;
  const BOOL bForce = spam.bAdminForceSpam;
  const BOOL bForceDelete = spam.bAdminForceSpamDelete;
  if (bForce && bForceDelete) {
    // The administrator's settings and lists take the user's place in memory only.
    if (!m_pConfig->ReadSpamRules(defaults.GetSpamRulesFileName())) WriteLog(m_pConfig->m_Status.GetText());
    return;
  }
  if (bForce) {
    spam.AcceptDomains.RemoveAll();
    spam.AcceptSenders.RemoveAll();
    CMapStringToString* maps[] = {&spam.AdminRejectContent,   &spam.AdminRejectSenders,   &spam.AdminRejectDomains,
                                  &spam.AdminAcceptSenders,   &spam.AdminAcceptDomains,   &spam.RemovedRejectContent,
                                  &spam.RemovedRejectSenders, &spam.RemovedRejectDomains, &spam.RemovedAcceptSenders,
                                  &spam.RemovedAcceptDomains};
    for (CMapStringToString* pMap : maps) pMap->RemoveAll();
  } else if (bForceDelete) {
    spam.nSpamAmount = defaults.m_Spam.nSpamAmount;
    spam.nSpamType = defaults.m_Spam.nSpamType;
  }
  CConfigZB::SpamSettings& admin = defaults.m_Spam;
  m_pConfig->MergeAdminSpamLists(admin.RejectContent, admin.RejectDomains, admin.RejectSenders, admin.AcceptDomains,
                                 admin.AcceptSenders);
}

void CProcessorApp::SwapPendingExtension() {
  if (m_strInstallFolder.IsEmpty()) return;
  CPendingSwap swap(m_strInstallFolder, kExtensionName);
  // What a swap of an ended tray program left beside the library goes first.
  swap.RemoveLeftovers();
  if (!swap.IsPending()) return;
  // Outlook loads what is put here: the waiting copy must still be what the server folder's
  // signed list vouches for.
  if (!swap.CheckPending(kLocationFileName)) {
    WriteLog(swap.GetStatusText());
    return;
  }
  // Copied beside the library and renamed over it, so that a quit cut short (at log-off or
  // shutdown) leaves a whole library, old or new. The client may still be letting go of it.
  if (!swap.SwapIn(kSwapTries, kSwapPause) && !swap.IsProgramHeld()) WriteLog(swap.GetStatusText());
}
