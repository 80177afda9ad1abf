// One client configuration of a multi-client install, from the "-configs" data.
#pragma once

#include "platform/mfc/Afx.h"

class CClientConfig {
 public:
  CString m_strProductCode;
  CString m_strUnused;
  CString m_strConfigFileName;
  CString m_strProductName;
  CString m_strVersionFileName;
};
