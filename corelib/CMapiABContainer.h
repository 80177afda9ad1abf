// One address-book container (the Global Address List, a personal address book, one of their
// sub-containers) with its properties, opened while it is needed.
#pragma once

#include "corelib/CBinaryValue.h"
#include "corelib/CMailUserArray.h"
#include "corelib/CPropArray.h"
#include "corelib/CPropArrayList.h"

class CMapiABContainer : public CPropArray {
  DECLARE_DYNCREATE(CMapiABContainer)

 public:
  CMapiABContainer();
  ~CMapiABContainer() override;

  // Releases the container interface.
  void Close();

  IABContainer* m_pContainer = NULL;
  CBinaryValue m_EntryID;
  CMailUserArray m_Users;
  CPropArrayList m_Children;
};
