// A recipient container of an Exchange site: where the site keeps its mailboxes and lists.
#pragma once

#include "platform/mfc/Afx.h"

class CExchRecipContainer : public CObject {
  DECLARE_DYNCREATE(CExchRecipContainer)

 public:
  CExchRecipContainer() = default;
  CExchRecipContainer(CExchRecipContainer&& other) noexcept;
  ~CExchRecipContainer() override = default;

  CString m_strName;
  CString m_strDistinguishedName;
  CString m_strSiteDistinguishedName;
};
