// The collection of profile configurations: its item class and file extension.
#include "engine/CConfigsZB.h"

#include "engine/CConfigZB.h"

IMPLEMENT_DYNCREATE(CConfigsZB, CKLVConfigs)

CConfigsZB::CConfigsZB() {
  m_pItemClass = RUNTIME_CLASS(CConfigZB);
  m_strExtension = "ZBE";
}
