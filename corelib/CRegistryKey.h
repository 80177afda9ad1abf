// One open registry key with typed value access, defaults and a failure text for every failed
// step. Also finds the program's install and data folder from its App Paths entry and keeps
// the shared-file reference counts of installed libraries.
#pragma once

#include "corelib/CBinaryValue.h"
#include "corelib/CStatusMessage.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/Afx.h"
#include "platform/win/WinRegistry.h"

class CRegistryKey {
 public:
  CRegistryKey();
  ~CRegistryKey();
  CRegistryKey(const CRegistryKey&) = delete;
  CRegistryKey& operator=(const CRegistryKey&) = delete;

  // Closes the open key, if any.
  void Close();
  // Closes any open key, remembers root and path, then opens the key (or, with bCreate,
  // creates or opens it) with the given access.
  BOOL Open(HKEY hRoot, LPCTSTR pszSubKey, REGSAM samAccess, BOOL bCreate = FALSE);
  // Open() of the remembered root and path with new access.
  BOOL Reopen(REGSAM samAccess, BOOL bCreate = FALSE);

  BOOL SetStringValue(LPCTSTR pszName, LPCTSTR pszValue);
  BOOL SetDWordValue(LPCTSTR pszName, DWORD dwValue);
  BOOL SetIntValue(LPCTSTR pszName, int nValue);
  BOOL SetBinaryValue(LPCTSTR pszName, const CBinaryValue& value);

  // Reads of a value of the open key. A value that cannot be read gives the default (strings
  // and numbers) and TRUE unless bRequired is set; a required value fails with a text that
  // tells a missing value from one of the wrong type. Strings are read into 256 bytes.
  BOOL GetStringValue(LPCTSTR pszName, CString& strValue, LPCTSTR pszDefault = "", BOOL bRequired = FALSE);
  BOOL GetDWordValue(LPCTSTR pszName, DWORD& dwValue, DWORD dwDefault = 0, BOOL bRequired = FALSE);
  // The out value is written only on TRUE.
  BOOL GetIntValue(LPCTSTR pszName, int& nValue, int nDefault = 0, BOOL bRequired = FALSE);
  // Appends the bytes of a REG_BINARY value; without bRequired a failed read leaves the value
  // as it was and gives TRUE.
  BOOL GetBinaryValue(LPCTSTR pszName, CBinaryValue& value, BOOL bRequired = FALSE);

  // Removes a value of the open key; a missing value counts as removed.
  BOOL DeleteValue(LPCTSTR pszName);
  // Removes the sub-key of the open key with all its sub-keys; a missing key counts as removed.
  BOOL DeleteKeyTree(LPCTSTR pszSubKey);

  // The names of the open key's sub-keys; with a prefix only those that begin with it
  // (compared with letter case).
  BOOL EnumSubKeys(CStringArray& names, LPCTSTR pszPrefix = NULL);

  // The reference count of a shared file under HKLM "...\SharedDlls" (0 when none) and its
  // increase by one. Both leave that key open in this object.
  BOOL GetSharedDllCount(LPCTSTR pszPath, DWORD& dwCount);
  BOOL AddSharedDllReference(LPCTSTR pszPath);

  // The "Path" value of the program's App Paths entry with a trailing "\", or "" when the
  // entry or the value is missing.
  static CString GetAppPath(LPCTSTR pszExeName);

  HKEY GetKey() const { return m_hKey; }
  CString GetStatusText() const { return m_Status.GetText(); }

  CStatusMessage m_Status;

 private:
  BOOL CheckOpenKey(LPCTSTR pszSentence, LPCTSTR pszAddedLine);
  BOOL SetValue(LPCTSTR pszName, DWORD dwType, const BYTE* pData, DWORD cbData);
  BOOL ReportReadFailure(LPCTSTR pszName, DWORD dwWantedType, LONG lResult);
  static LONG DeleteTree(HKEY hParent, LPCTSTR pszSubKey);

  HKEY m_hKey = NULL;
  HKEY m_hRoot = NULL;
  CString m_strSubKey;
};
