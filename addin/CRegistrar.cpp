#include "addin/CRegistrar.h"

#include <cctype>

#include "addin/CAddInApp.h"
#include "platform/com/OleAuto.h"

const char CRegistrar::kScript[] =
    "HKCR\n"
    "{\n"
    "  KLVSZBCOM.AddIn.1 = s 'AddIn Class'\n"
    "  {\n"
    "    CLSID = s '{AAE86131-19DE-44D8-B762-99E1367B6FB3}'\n"
    "  }\n"
    "  KLVSZBCOM.AddIn = s 'AddIn Class'\n"
    "  {\n"
    "    CLSID = s '{AAE86131-19DE-44D8-B762-99E1367B6FB3}'\n"
    "    CurVer = s 'KLVSZBCOM.AddIn.1'\n"
    "  }\n"
    "  NoRemove CLSID\n"
    "  {\n"
    "    ForceRemove {AAE86131-19DE-44D8-B762-99E1367B6FB3} = s 'AddIn Class'\n"
    "    {\n"
    "      ProgID = s 'KLVSZBCOM.AddIn.1'\n"
    "      VersionIndependentProgID = s 'KLVSZBCOM.AddIn'\n"
    "      ForceRemove 'Programmable'\n"
    "      InprocServer32 = s '%MODULE%'\n"
    "      {\n"
    "        val ThreadingModel = s 'Apartment'\n"
    "      }\n"
    "      'TypeLib' = s '{23EF93DB-3D9A-4DBA-A39F-1897F8F6CE38}'\n"
    "    }\n"
    "  }\n"
    "}\n";

namespace {

// Removes a key with everything below it; a missing key counts as removed.
void DeleteKeyTree(HKEY hParent, LPCSTR pszName) {
  HKEY hKey = NULL;
  if (::RegOpenKeyExA(hParent, pszName, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) return;
  CString strLast;
  for (;;) {
    char name[256] = {0};
    DWORD size = sizeof(name);
    // A subkey that would not go stops the loop rather than repeating it.
    if (::RegEnumKeyExA(hKey, 0, name, &size, NULL, NULL, NULL, NULL) != ERROR_SUCCESS || strLast == name) break;
    strLast = name;
    DeleteKeyTree(hKey, name);
  }
  ::RegCloseKey(hKey);
  ::RegDeleteKeyA(hParent, pszName);
}

}  // namespace

HRESULT CRegistrar::Run(BOOL bRegister) { return RunScript(kScript, bRegister); }

BOOL CRegistrar::NextToken(CString& token) {
  token.Empty();
  int n = m_strText.GetLength();
  while (m_nAt < n && std::isspace(static_cast<unsigned char>(m_strText[m_nAt]))) ++m_nAt;
  if (m_nAt >= n) return FALSE;
  char c = m_strText[m_nAt];
  // A class id in braces is one name, not a block.
  if (c == '{' && m_nAt + 1 < n && std::isxdigit(static_cast<unsigned char>(m_strText[m_nAt + 1]))) {
    int end = m_strText.Find('}', m_nAt);
    if (end < 0) return FALSE;
    token = m_strText.Mid(m_nAt, end - m_nAt + 1);
    m_nAt = end + 1;
    return TRUE;
  }
  if (c == '{' || c == '}' || c == '=') {
    token = CString(c, 1);
    ++m_nAt;
    return TRUE;
  }
  if (c == '\'') {
    int end = m_strText.Find('\'', m_nAt + 1);
    if (end < 0) return FALSE;
    // A quoted token keeps its quote in front, so that names and keywords stay apart.
    token = "'" + m_strText.Mid(m_nAt + 1, end - m_nAt - 1);
    m_nAt = end + 1;
    return TRUE;
  }
  int start = m_nAt;
  while (m_nAt < n && !std::isspace(static_cast<unsigned char>(m_strText[m_nAt])) && m_strText[m_nAt] != '=' &&
         m_strText[m_nAt] != '}')
    ++m_nAt;
  token = m_strText.Mid(start, m_nAt - start);
  return TRUE;
}

BOOL CRegistrar::ParseBlock(std::vector<Node>& nodes) {
  CString token;
  while (NextToken(token)) {
    if (token == "}") return TRUE;
    Node node;
    for (;;) {
      if (token == "NoRemove")
        node.bNoRemove = TRUE;
      else if (token == "ForceRemove")
        node.bForceRemove = TRUE;
      else if (token == "val")
        node.bValue = TRUE;
      else
        break;
      if (!NextToken(token)) return FALSE;
    }
    node.name = token.Left(1) == "'" ? token.Mid(1) : token;
    int save = m_nAt;
    CString next;
    if (NextToken(next) && next == "=") {
      CString kind, value;
      if (!NextToken(kind) || kind != "s" || !NextToken(value) || value.Left(1) != "'") return FALSE;
      node.bHasData = TRUE;
      node.data = value.Mid(1);
      node.data.Replace("%MODULE%", m_strModule);
      save = m_nAt;
      if (!NextToken(next)) next.Empty();
    }
    if (next == "{") {
      if (!ParseBlock(node.children)) return FALSE;
    } else {
      m_nAt = save;
    }
    nodes.push_back(node);
  }
  return FALSE;  // a block without its closing brace
}

BOOL CRegistrar::Parse(const CString& strScript, std::vector<Node>& roots) {
  m_strText = strScript;
  m_nAt = 0;
  CString root, open;
  if (!NextToken(root) || root != "HKCR" || !NextToken(open) || open != "{") return FALSE;
  return ParseBlock(roots);
}

HRESULT CRegistrar::Register(HKEY hParent, const std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    if (node.bValue) {
      LONG rc = ::RegSetValueExA(hParent, node.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(node.data)),
                                 DWORD(node.data.GetLength() + 1));
      if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
      continue;
    }
    if (node.bForceRemove) DeleteKeyTree(hParent, node.name);
    HKEY hKey = NULL;
    LONG rc = ::RegCreateKeyExA(hParent, node.name, 0, NULL, 0, KEY_ALL_ACCESS, NULL, &hKey, NULL);
    if (rc != ERROR_SUCCESS) return HRESULT_FROM_WIN32(rc);
    if (node.bHasData)
      rc = ::RegSetValueExA(hKey, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>(static_cast<LPCSTR>(node.data)),
                            DWORD(node.data.GetLength() + 1));
    HRESULT hr = rc == ERROR_SUCCESS ? Register(hKey, node.children) : HRESULT_FROM_WIN32(rc);
    ::RegCloseKey(hKey);
    if (FAILED(hr)) return hr;
  }
  return S_OK;
}

HRESULT CRegistrar::Unregister(HKEY hParent, const std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    if (node.bValue) {
      ::RegDeleteValueA(hParent, node.name);
      continue;
    }
    if (!node.bNoRemove) {
      DeleteKeyTree(hParent, node.name);
      continue;
    }
    HKEY hKey = NULL;
    if (::RegOpenKeyExA(hParent, node.name, 0, KEY_ALL_ACCESS, &hKey) != ERROR_SUCCESS) continue;
    Unregister(hKey, node.children);
    ::RegCloseKey(hKey);
  }
  return S_OK;
}

HRESULT CRegistrar::RunScript(const CString& strScript, BOOL bRegister) {
  std::vector<Node> roots;
  if (!Parse(strScript, roots)) return E_UNEXPECTED;
  return bRegister ? Register(HKEY_CLASSES_ROOT, roots) : Unregister(HKEY_CLASSES_ROOT, roots);
}

// The type library's own keys: the library by id and version, and the dual interface it
// describes.
HRESULT CRegistrar::RegisterTypeLibrary(BOOL bRegister) {
  CString strLib = platform::GuidText(LIBID_KLVSZBCOMLib).c_str();
  CString strInterface = platform::GuidText(IID_IAddIn).c_str();
  CString strFolder = m_strModule.Left(m_strModule.ReverseFind('\\') + 1);
  CString strScript =
      "HKCR\n{\n"
      "  NoRemove TypeLib\n  {\n"
      "    ForceRemove " + strLib + "\n    {\n"
      "      '6.0' = s 'Kelvanta Zorbel 6.0'\n      {\n"
      "        '0'\n        {\n          win32 = s '" + m_strModule + "'\n        }\n"
      "        FLAGS = s '0'\n        HELPDIR = s '" + strFolder + "'\n      }\n    }\n  }\n"
      "  NoRemove Interface\n  {\n"
      "    ForceRemove " + strInterface + " = s 'IAddIn'\n    {\n"
      "      TypeLib = s '" + strLib + "'\n      {\n        val Version = s '6.0'\n      }\n    }\n  }\n"
      "}\n";
  HRESULT hr = RunScript(strScript, bRegister);
  return FAILED(hr) ? TYPE_E_REGISTRYACCESS : S_OK;
}
