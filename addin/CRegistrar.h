// The add-in's registration: its registrar script (resource "REGISTRY" 102) run in register or
// unregister mode under HKEY_CLASSES_ROOT, with %MODULE% replaced by the library's path, and the
// registration of its type library (resource "TYPELIB" 1).
//
// Script form: "name = s 'value'" sets the key's default value, "val name = s 'value'" a named
// value, "{ ... }" holds a key's subkeys; "NoRemove" keeps a key when unregistering and
// "ForceRemove" replaces it whole when registering. Names may be quoted with '.
#pragma once

#include <vector>

#include "platform/mfc/Afx.h"
#include "platform/win/WinRegistry.h"

class CRegistrar {
 public:
  explicit CRegistrar(const CString& strModulePath) : m_strModule(strModulePath) {}

  // The script as the library carries it.
  static const char kScript[];

  HRESULT Run(BOOL bRegister);
  HRESULT RunScript(const CString& strScript, BOOL bRegister);
  HRESULT RegisterTypeLibrary(BOOL bRegister);

 private:
  struct Node {
    CString name;
    BOOL bValue = FALSE;  // "val name = s '...'"
    BOOL bHasData = FALSE;
    CString data;
    BOOL bNoRemove = FALSE, bForceRemove = FALSE;
    std::vector<Node> children;
  };

  BOOL Parse(const CString& strScript, std::vector<Node>& roots);
  BOOL ParseBlock(std::vector<Node>& nodes);
  BOOL NextToken(CString& token);
  HRESULT Register(HKEY hParent, const std::vector<Node>& nodes);
  HRESULT Unregister(HKEY hParent, const std::vector<Node>& nodes);

  CString m_strModule;
  CString m_strText;
  int m_nAt = 0;
};
