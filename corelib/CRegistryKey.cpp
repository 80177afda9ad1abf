// Registry access with error texts: typed reads with defaults and required values, writes,
// sub-key listing and removal, shared-file counts and the App Paths lookup.
#include "corelib/CRegistryKey.h"

#include "corelib/StringUtils.h"

namespace {

const char kSharedDllsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDlls";
const char kAppPathsKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
// Both sentences end in a blank because CheckOpenKey completes them with the name of what is
// missing.
const char kReadSentence[] = "An attempt was made to retrieve a value from the registry without a valid ";
const char kSetSentence[] = "An attempt was made to set a registry value without a valid ";

// Strings are read into a buffer of this size; one byte stays free for the terminating zero,
// so a value of 256 bytes or more does not fit.
const DWORD kStringBufferSize = 256;
// Windows limits a key name to 255 characters, so with the terminating zero any name fits.
const DWORD kNameBufferSize = 256;

}  // namespace

CRegistryKey::CRegistryKey() {}

CRegistryKey::~CRegistryKey() { Close(); }

void CRegistryKey::Close() {
  if (m_hKey != NULL) {
    RegCloseKey(m_hKey);
    m_hKey = NULL;
  }
}

BOOL CRegistryKey::Open(HKEY hRoot, LPCTSTR pszSubKey, REGSAM samAccess, BOOL bCreate) {
  // Root and path are remembered even when opening then fails, so Reopen can try again. The root
  // handle is only borrowed: unless it is a predefined one, the caller must keep it open for as
  // long as Reopen may be used.
  m_hRoot = hRoot;
  m_strSubKey = pszSubKey;
  Close();
  if (hRoot == NULL) {
    m_Status.SetText("An attempt was made to open a registry key without a valid ");
    m_Status.AddLine("starting key.", TRUE);
    m_Status.AddSupportLine();
    return FALSE;
  }
  m_Status.ClearText();

  LONG lResult;
  if (bCreate) {
    DWORD dwDisposition = 0;
    lResult = RegCreateKeyExA(hRoot, m_strSubKey, 0, NULL, REG_OPTION_NON_VOLATILE, samAccess, NULL, &m_hKey,
                              &dwDisposition);
  } else {
    lResult = RegOpenKeyExA(hRoot, m_strSubKey, 0, samAccess, &m_hKey);
  }
  if (lResult != ERROR_SUCCESS) {
    // CheckOpenKey and Close take NULL as the sign that no key is open, so nothing else may stay
    // in m_hKey after a failure.
    m_hKey = NULL;
    m_Status.SetText(bCreate ? "Could not create or access a registry key." : "Could not access a registry key.");
    m_Status.AddWin32Error((DWORD)lResult);
    return FALSE;
  }
  return TRUE;
}

BOOL CRegistryKey::Reopen(REGSAM samAccess, BOOL bCreate) {
  // Open assigns its argument to m_strSubKey, so a separate copy is passed instead of a pointer
  // into that same string.
  CString strSubKey = m_strSubKey;
  return Open(m_hRoot, strSubKey, samAccess, bCreate);
}

// Sets the precondition sentence; without an open key completes it and fails, otherwise
// clears it again.
BOOL CRegistryKey::CheckOpenKey(LPCTSTR pszSentence, LPCTSTR pszAddedLine) {
  m_Status.SetText(pszSentence);
  if (m_hKey == NULL) {
    if (pszAddedLine != NULL) m_Status.AddLine(pszAddedLine, TRUE);
    m_Status.AddSupportLine();
    return FALSE;
  }
  m_Status.ClearText();
  return TRUE;
}

BOOL CRegistryKey::SetValue(LPCTSTR pszName, DWORD dwType, const BYTE* pData, DWORD cbData) {
  LONG lResult = RegSetValueExA(m_hKey, pszName, 0, dwType, pData, cbData);
  if (lResult != ERROR_SUCCESS) {
    m_Status.SetText("Could not set a registry value.");
    m_Status.AddWin32Error((DWORD)lResult);
    return FALSE;
  }
  return TRUE;
}

BOOL CRegistryKey::SetStringValue(LPCTSTR pszName, LPCTSTR pszValue) {
  if (!CheckOpenKey(kSetSentence, "open registry key.")) return FALSE;
  CString strValue = pszValue;
  // REG_SZ data includes its terminating zero, hence the extra byte: abc is stored as 4 bytes.
  return SetValue(pszName, REG_SZ, (const BYTE*)strValue.GetString(), (DWORD)strValue.GetLength() + 1);
}

BOOL CRegistryKey::SetDWordValue(LPCTSTR pszName, DWORD dwValue) {
  if (!CheckOpenKey(kSetSentence, "open registry key")) return FALSE;
  return SetValue(pszName, REG_DWORD, (const BYTE*)&dwValue, sizeof(dwValue));
}

// The bits are kept: -1 is stored as 0xFFFFFFFF, and the cast in GetIntValue turns it back into
// -1.
BOOL CRegistryKey::SetIntValue(LPCTSTR pszName, int nValue) { return SetDWordValue(pszName, (DWORD)nValue); }

BOOL CRegistryKey::SetBinaryValue(LPCTSTR pszName, const CBinaryValue& value) {
  if (!CheckOpenKey("An attempt was made to set a registry value without a valid key.", NULL)) return FALSE;
  return SetValue(pszName, REG_BINARY, value.GetData(), (DWORD)value.GetSize());
}

// A required value could not be read: tell a value of another type from a missing one.
BOOL CRegistryKey::ReportReadFailure(LPCTSTR pszName, DWORD dwWantedType, LONG lResult) {
  DWORD dwType = REG_NONE;
  DWORD cbData = 0;
  // A call without a buffer asks for type and size only, so it succeeds for a value that was too
  // long to read. A 300-byte REG_SZ read by GetStringValue therefore reaches the second branch,
  // which reports the ERROR_MORE_DATA of the first read and not the success of this probe.
  LONG lProbe = RegQueryValueExA(m_hKey, pszName, NULL, &dwType, NULL, &cbData);
  if (lProbe == ERROR_SUCCESS && dwType != dwWantedType) {
    m_Status.SetText("A required registry value is set to a wrong type.");
    m_Status.AddSupportLine();
  } else {
    m_Status.SetText("Could not locate or open a require registry value.");
    m_Status.AddWin32Error((DWORD)lResult);
  }
  return FALSE;
}

BOOL CRegistryKey::GetStringValue(LPCTSTR pszName, CString& strValue, LPCTSTR pszDefault, BOOL bRequired) {
  CString strDefault = pszDefault;  // may alias strValue
  // Without an open key the read fails even when the value is not required, and strValue is left
  // unchanged.
  if (!CheckOpenKey(kReadSentence, "open registry key.")) return FALSE;

  BYTE buffer[kStringBufferSize] = {0};
  DWORD dwType = REG_NONE;
  DWORD cbData = kStringBufferSize - 1;
  LONG lResult = RegQueryValueExA(m_hKey, pszName, NULL, &dwType, buffer, &cbData);
  if (lResult == ERROR_SUCCESS) {
    // Registry strings may lack a terminating zero or carry bytes after it, so the text ends at
    // the first zero or at cbData, whichever comes first. The 4 bytes stored for abc give a length
    // of 3.
    DWORD nLength = 0;
    while (nLength < cbData && buffer[nLength] != 0) ++nLength;
    strValue = CString((LPCTSTR)buffer, (int)nLength);
    return TRUE;
  }
  if (!bRequired) {
    strValue = strDefault;
    return TRUE;
  }
  return ReportReadFailure(pszName, REG_SZ, lResult);
}

BOOL CRegistryKey::GetDWordValue(LPCTSTR pszName, DWORD& dwValue, DWORD dwDefault, BOOL bRequired) {
  if (!CheckOpenKey(kReadSentence, "open registry key.")) return FALSE;

  DWORD dwRead = 0;
  DWORD dwType = REG_NONE;
  DWORD cbData = sizeof(dwRead);
  LONG lResult = RegQueryValueExA(m_hKey, pszName, NULL, &dwType, (LPBYTE)&dwRead, &cbData);
  // A value of another type that fits into 4 bytes also reads without error, so the type is
  // checked too.
  if (lResult == ERROR_SUCCESS && dwType == REG_DWORD) {
    dwValue = dwRead;
    return TRUE;
  }
  if (!bRequired) {
    dwValue = dwDefault;
    return TRUE;
  }
  return ReportReadFailure(pszName, REG_DWORD, lResult);
}

BOOL CRegistryKey::GetIntValue(LPCTSTR pszName, int& nValue, int nDefault, BOOL bRequired) {
  DWORD dwValue = 0;
  if (!GetDWordValue(pszName, dwValue, (DWORD)nDefault, bRequired)) return FALSE;
  nValue = (int)dwValue;
  return TRUE;
}

BOOL CRegistryKey::GetBinaryValue(LPCTSTR pszName, CBinaryValue& value, BOOL bRequired) {
  if (!CheckOpenKey(kReadSentence, "open registry key.")) return FALSE;

  DWORD dwType = REG_NONE;
  DWORD cbData = 0;
  LONG lResult = RegQueryValueExA(m_hKey, pszName, NULL, &dwType, NULL, &cbData);
  CArray<BYTE, BYTE> bytes;
  if (lResult == ERROR_SUCCESS || lResult == ERROR_MORE_DATA) {
    // A size probe answers with the size; read the value whole.
    bytes.SetSize(cbData > 0 ? (INT_PTR)cbData : 1);
    // The array has at least one byte, because a NULL data pointer would make this call a second
    // size probe. A value that grew since the first call fails here with ERROR_MORE_DATA.
    lResult = RegQueryValueExA(m_hKey, pszName, NULL, &dwType, bytes.GetData(), &cbData);
  }
  if (lResult == ERROR_SUCCESS && dwType == REG_BINARY) {
    if (cbData > 0) value.AppendBytes(bytes.GetData(), (int)cbData, FALSE);
    return TRUE;
  }
  // Callers cannot tell this from an empty value, since both give TRUE and add nothing.
  if (!bRequired) return TRUE;
  return ReportReadFailure(pszName, REG_BINARY, lResult);
}

BOOL CRegistryKey::DeleteValue(LPCTSTR pszName) {
  if (!CheckOpenKey("An attempt was made to remove a registry value without a valid ", "open registry key.")) {
    return FALSE;
  }
  LONG lResult = RegDeleteValueA(m_hKey, pszName);
  if (lResult != ERROR_SUCCESS && lResult != ERROR_FILE_NOT_FOUND) {
    m_Status.SetText("Could not remove a value from the registry.");
    m_Status.AddWin32Error((DWORD)lResult);
    return FALSE;
  }
  return TRUE;
}

// Removes hParent\pszSubKey after its sub-keys, always taking the first one left.
LONG CRegistryKey::DeleteTree(HKEY hParent, LPCTSTR pszSubKey) {
  HKEY hKey = NULL;
  LONG lResult = RegOpenKeyExA(hParent, pszSubKey, 0, KEY_ALL_ACCESS, &hKey);
  if (lResult == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  // If the key cannot be opened for another reason, the deletion below is still tried, and its
  // result is what gets reported.
  if (lResult == ERROR_SUCCESS) {
    char szName[kNameBufferSize];
    // The index stays 0 because removing a child moves the others down; counting up would skip
    // some.
    while (RegEnumKeyA(hKey, 0, szName, kNameBufferSize) == ERROR_SUCCESS) {
      // A child that cannot be removed would be found first again: stop and let the final
      // deletion report the failure.
      if (DeleteTree(hKey, szName) != ERROR_SUCCESS) break;
    }
    RegCloseKey(hKey);
  }
  // RegDeleteKey refuses a key that still has sub-keys, which is why the children go first.
  lResult = RegDeleteKeyA(hParent, pszSubKey);
  if (lResult == ERROR_FILE_NOT_FOUND) return ERROR_SUCCESS;
  return lResult;
}

BOOL CRegistryKey::DeleteKeyTree(LPCTSTR pszSubKey) {
  if (!CheckOpenKey("An attempt was made to remove a registry key without a valid ", "open registry key.")) {
    return FALSE;
  }
  CString strSubKey = pszSubKey;
  if (strSubKey.IsEmpty()) {
    // An empty name would name the open key itself; that is never a sub-key to remove.
    m_Status.SetText("Could not update the registry.");
    m_Status.AddWin32Error(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONG lResult = DeleteTree(m_hKey, strSubKey);
  if (lResult != ERROR_SUCCESS) {
    m_Status.SetText("Could not update the registry.");
    m_Status.AddWin32Error((DWORD)lResult);
    return FALSE;
  }
  return TRUE;
}

BOOL CRegistryKey::EnumSubKeys(CStringArray& names, LPCTSTR pszPrefix) {
  names.RemoveAll();
  CString strPrefix = pszPrefix;
  for (DWORD dwIndex = 0;; ++dwIndex) {
    char szName[kNameBufferSize] = {0};
    // There is no CheckOpenKey here: without an open key this call itself fails and gives the
    // error text.
    LONG lResult = RegEnumKeyA(m_hKey, dwIndex, szName, kNameBufferSize);
    if (lResult == ERROR_NO_MORE_ITEMS) break;
    if (lResult != ERROR_SUCCESS) {
      m_Status.SetText("Could not access the registry on this machine.");
      m_Status.AddWin32Error((DWORD)lResult);
      // The list keeps the names added before the failure.
      return FALSE;
    }
    CString strName = szName;
    if (strPrefix.IsEmpty() || strName.Left(strPrefix.GetLength()) == strPrefix) names.Add(strName);
  }
  m_Status.ClearText();
  return TRUE;
}

BOOL CRegistryKey::GetSharedDllCount(LPCTSTR pszPath, DWORD& dwCount) {
  dwCount = 0;
  // Full access and creation are asked for because AddSharedDllReference writes through the same
  // handle; a caller without write access to HKEY_LOCAL_MACHINE fails even when only reading the
  // count.
  if (!Open(HKEY_LOCAL_MACHINE, kSharedDllsKey, KEY_ALL_ACCESS, TRUE)) return FALSE;
  return GetDWordValue(pszPath, dwCount, 0, FALSE);
}

BOOL CRegistryKey::AddSharedDllReference(LPCTSTR pszPath) {
  DWORD dwCount = 0;
  if (!GetSharedDllCount(pszPath, dwCount)) {
    dwCount = 0;
    if (m_hKey == NULL) return FALSE;
  }
  // Writes into the key that GetSharedDllCount left open. A file without an entry goes from 0 to
  // 1, one with count 2 to 3.
  return SetDWordValue(pszPath, dwCount + 1);
}

CString CRegistryKey::GetAppPath(LPCTSTR pszExeName) {
  CRegistryKey key;
  CString strPath;
  if (!key.Open(HKEY_LOCAL_MACHINE, CString(kAppPathsKey) + pszExeName, KEY_READ, FALSE)) return CString();
  // Marked as required, so a missing value fails instead of giving the default.
  if (!key.GetStringValue("Path", strPath, "", TRUE)) return CString();
  AddTrailingBackslash(strPath);
  return strPath;
}
