// A network disk resource with its child resources.
#include "corelib/CNetResource.h"

CNetResource::CNetResource() {}

CNetResource::CNetResource(CNetResource&& other) noexcept { *this = std::move(other); }

CNetResource& CNetResource::operator=(CNetResource&& other) noexcept {
  if (this == &other) return *this;
  m_strLocalName = std::move(other.m_strLocalName);
  m_strRemoteName = std::move(other.m_strRemoteName);
  m_strComment = std::move(other.m_strComment);
  m_strProvider = std::move(other.m_strProvider);
  m_dwScope = other.m_dwScope;
  m_dwType = other.m_dwType;
  m_dwDisplayType = other.m_dwDisplayType;
  m_dwUsage = other.m_dwUsage;
  m_strSharePath = std::move(other.m_strSharePath);
  m_strDisplayName = std::move(other.m_strDisplayName);
  m_Children = std::move(other.m_Children);
  return *this;
}

CNetResource::~CNetResource() { m_Children.RemoveAll(); }

void CNetResource::CopyFrom(const NETRESOURCEA& resource) {
  m_strLocalName = resource.lpLocalName;
  m_strRemoteName = resource.lpRemoteName;
  m_strComment = resource.lpComment;
  m_strProvider = resource.lpProvider;
  m_dwScope = resource.dwScope;
  m_dwType = resource.dwType;
  m_dwDisplayType = resource.dwDisplayType;
  m_dwUsage = resource.dwUsage;
}
