// The extension object the entry point returns; its context table is the process's definition.
#pragma once

#include "extension/CExtensionBase.h"

class CZBExtension : public CExtensionBase {
 public:
  explicit CZBExtension(CZBExtensionDefinition* pDefinition) { m_pDefinition = pDefinition; }
};
