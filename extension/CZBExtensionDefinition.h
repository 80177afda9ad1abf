// The one extension definition of the process: the contexts the extension serves. Made by the
// first entry point call, which also writes the start-up lines of the log.
#pragma once

#include "extension/CExtContextInfo.h"
#include "extension/CExtensionBase.h"

class CZBExtensionDefinition : public CExtensionBase {
  friend class CExtensionBase;

 public:
  CZBExtensionDefinition();

  // The process's definition, made on first use.
  static CZBExtensionDefinition* Get();
  const CExtContextInfo* FindContextInfo(ULONG nContextId) const;

  CIndexedArray<CExtContextInfo> m_ContextInfo;
};

// The entry point of the extension library: a new extension object with one reference.
extern "C" LPEXCHEXT ExchExtEntryPoint();
