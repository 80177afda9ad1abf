// One declared page of a tab control: its template, its tab caption and its stored bindings,
// whose shadow values keep the page's values while other pages are shown.
#pragma once

#include "dialogs/framework/CControlBinding.h"
#include "dialogs/framework/CStableArray.h"

class CTabPageInfo {
 public:
  CTabPageInfo() : m_nTemplateId(0) {}

  int m_nTemplateId;
  CString m_Caption;
  CStableArray<CControlBinding> m_Bindings;
};
