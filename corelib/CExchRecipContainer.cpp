// Recipient containers of the Exchange directory model.
#include "corelib/CExchRecipContainer.h"

#include <utility>

IMPLEMENT_DYNCREATE(CExchRecipContainer, CObject)

CExchRecipContainer::CExchRecipContainer(CExchRecipContainer&& other) noexcept
    : CObject(),
      m_strName(std::move(other.m_strName)),
      m_strDistinguishedName(std::move(other.m_strDistinguishedName)),
      m_strSiteDistinguishedName(std::move(other.m_strSiteDistinguishedName)) {}
