// One registry line of a file list: a key to create or a value to write.
#pragma once

#include "platform/mfc/Afx.h"

class CSetupRegRecord {
 public:
  enum { TYPE_KEY = 0, TYPE_VALUE = 1 };
  // Roots by their texts "CU", "LM" and "CR".
  enum { ROOT_CU = 0, ROOT_LM = 1, ROOT_CR = 2 };

  int m_nType = TYPE_KEY;
  int m_nRoot = ROOT_CU;
  CString m_strKey;
  // The sub-key to create (key records) or the value's name.
  CString m_strName;
  // Value records: a text, or "dword:" and decimal digits.
  CString m_strValue;
};
