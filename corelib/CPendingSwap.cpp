#include "corelib/CPendingSwap.h"

#include <cstdlib>

#include "platform/win/WinErrors.h"
#include "platform/win/WinFiles.h"
#include "platform/win/WinHandles.h"
#include "platform/win/WinProcesses.h"
#include "platform/win/WinSync.h"
#include "platform/win/WinThreads.h"

namespace {

const char kCopyExtension[] = ".tmp";

// Digits only, at least one; their value.
BOOL ParseNumber(const CString& strText, DWORD& dwValue) {
  if (strText.IsEmpty() || strText.GetLength() > 10) return FALSE;
  for (int i = 0; i < strText.GetLength(); i++)
    if (strText[i] < '0' || strText[i] > '9') return FALSE;
  const unsigned long long value = std::strtoull(strText, NULL, 10);
  if (value > 0xFFFFFFFFull) return FALSE;
  dwValue = DWORD(value);
  return TRUE;
}

// Whether the process has ended for certain; one that cannot be asked about (another user's)
// may still run.
BOOL HasProcessEnded(DWORD dwProcessId) {
  if (dwProcessId == ::GetCurrentProcessId()) return FALSE;
  HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, dwProcessId);
  if (!hProcess) return ::GetLastError() == ERROR_INVALID_PARAMETER;
  DWORD dwCode = 0;
  const BOOL bEnded = ::GetExitCodeProcess(hProcess, &dwCode) && dwCode != STILL_ACTIVE;
  ::CloseHandle(hProcess);
  return bEnded;
}

}  // namespace

CPendingSwap::CPendingSwap(const CString& strFolder, LPCTSTR pszName) : m_strFolder(strFolder), m_strName(pszName) {
  const int nDot = m_strName.ReverseFind('.');
  m_strBase = nDot < 0 ? m_strName : m_strName.Left(nDot);
}

CString CPendingSwap::GetCopyPath() const {
  CString strPath;
  strPath.Format("%s%s.%lu-%lu%s", LPCTSTR(m_strFolder), LPCTSTR(m_strBase), (unsigned long)::GetCurrentProcessId(),
                 (unsigned long)::GetCurrentThreadId(), kCopyExtension);
  return strPath;
}

BOOL CPendingSwap::IsPending() {
  BOOL bFound = FALSE;
  return m_Files.FileExists(GetPendingPath(), bFound) && bFound;
}

BOOL CPendingSwap::CheckPending(LPCTSTR pszLocationName) {
  m_Status.ClearText();
  const CString strPending = GetPendingPath();
  // What is put in place is loaded or run at every start: the waiting copy must still be what
  // the server folder's signed list vouches for.
  CString strServer;
  BOOL bTrusted = m_Files.ReadTextFile(m_strFolder + pszLocationName, strServer);
  strServer.Trim();
  if (bTrusted && !strServer.IsEmpty() && strServer.Right(1) != "\\") strServer += "\\";
  bTrusted = bTrusted && !strServer.IsEmpty() && m_Manifest.Load(strServer) && m_Manifest.CheckFile(m_strName, strPending);
  if (bTrusted) return TRUE;
  const CString strWhy = m_Manifest.GetStatusText();
  m_Status.SetText("The waiting update '" + strPending + "' was not installed: it could not be verified.");
  if (!strWhy.IsEmpty()) m_Status.AddLine(strWhy, TRUE);
  return FALSE;
}

BOOL CPendingSwap::SwapIn(int nTries, DWORD dwPause) {
  m_Status.ClearText();
  m_bHeld = FALSE;
  const CString strProgram = GetProgramPath();
  const CString strCopy = GetCopyPath();
  if (!m_Files.CopyOneFile(GetPendingPath(), strCopy, FALSE)) {
    m_Status.SetText(m_Files.GetStatusText());
    m_Files.RemoveFile(strCopy, FALSE);
    return FALSE;
  }
  // The copy is what is put in place: it must be the bytes that were checked.
  if (!m_Manifest.CheckFile(m_strName, strCopy)) {
    m_Status.SetText("The updated '" + strProgram + "' does not match the server's list.");
    m_Files.RemoveFile(strCopy, FALSE);
    return FALSE;
  }
  for (int nTry = 1;; nTry++) {
    if (::MoveFileExA(strCopy, strProgram, MOVEFILE_REPLACE_EXISTING)) break;
    const DWORD dwError = ::GetLastError();
    // A program that runs or a library that is loaded cannot be replaced until let go.
    const BOOL bHeld = dwError == ERROR_SHARING_VIOLATION || dwError == ERROR_ACCESS_DENIED;
    if (!bHeld || nTry >= nTries) {
      m_bHeld = bHeld;
      m_Status.SetText("Could not replace '" + strProgram + "'.");
      m_Status.AddWin32Error(dwError);
      m_Files.RemoveFile(strCopy, FALSE);
      return FALSE;
    }
    ::Sleep(dwPause);
  }
  m_Files.RemoveFile(GetPendingPath(), FALSE);
  return TRUE;
}

BOOL CPendingSwap::IsLeftoverName(const CString& strBase, const CString& strName) {
  const int nPrefix = strBase.GetLength() + 1;
  const int nSuffix = int(sizeof kCopyExtension) - 1;
  if (strName.GetLength() <= nPrefix + nSuffix) return FALSE;
  if (strName.Left(nPrefix).CompareNoCase(strBase + ".") != 0 ||
      strName.Right(nSuffix).CompareNoCase(kCopyExtension) != 0)
    return FALSE;
  const CString strIds = strName.Mid(nPrefix, strName.GetLength() - nPrefix - nSuffix);
  const int nDash = strIds.Find('-');
  DWORD dwProcessId = 0, dwThreadId = 0;
  if (nDash < 0 || !ParseNumber(strIds.Left(nDash), dwProcessId) || !ParseNumber(strIds.Mid(nDash + 1), dwThreadId))
    return FALSE;
  return HasProcessEnded(dwProcessId);
}

void CPendingSwap::RemoveLeftovers() {
  CStringArray names;
  // No match is no leftover; a folder that cannot be read is tried again at the next swap.
  if (!m_Files.FindFolderEntries(m_strFolder, names, TRUE, m_strBase + ".*" + kCopyExtension)) return;
  for (INT_PTR i = 0; i < names.GetSize(); i++)
    if (IsLeftoverName(m_strBase, names[i])) m_Files.RemoveFile(m_strFolder + names[i], FALSE);
}
