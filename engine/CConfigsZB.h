// The profile configurations kept as files of their own in a server folder, one ".ZBE" file
// per configuration.
#pragma once

#include "rules/CKLVConfigs.h"

class CConfigsZB : public CKLVConfigs {
  DECLARE_DYNCREATE(CConfigsZB)

 public:
  CConfigsZB();
};
