// One installed product as its install log tells it: what an upgrade or removal undoes.
#pragma once

#include "corelib/StringUtils.h"
#include "platform/mfc/Afx.h"
#include "platform/mfc/CMapStringToString.h"

class CInstalledProduct {
 public:
  CInstalledProduct() = default;
  // Products live in an indexed array, which moves its elements when it grows.
  CInstalledProduct(CInstalledProduct&& other) noexcept { TakeFrom(other); }
  CInstalledProduct& operator=(CInstalledProduct&& other) noexcept {
    if (this != &other) TakeFrom(other);
    return *this;
  }

  CString m_strName;
  CString m_strCode;
  CString m_strLogPath;
  // Each entry keyed by its log text; a repeated line counts once.
  CMapStringToString m_RegistryValues;
  CMapStringToString m_RegistryKeys;
  CMapStringToString m_Files;
  CMapStringToString m_Folders;
  int m_bSelected = 0;

 private:
  void TakeFrom(CInstalledProduct& other) {
    m_strName = other.m_strName;
    m_strCode = other.m_strCode;
    m_strLogPath = other.m_strLogPath;
    CopyStringMap(m_RegistryValues, other.m_RegistryValues);
    CopyStringMap(m_RegistryKeys, other.m_RegistryKeys);
    CopyStringMap(m_Files, other.m_Files);
    CopyStringMap(m_Folders, other.m_Folders);
    m_bSelected = other.m_bSelected;
  }
};
