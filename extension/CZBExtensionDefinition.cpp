#include "extension/CZBExtensionDefinition.h"

#include <memory>
#include <mutex>

#include "extension/CZBContext.h"
#include "extension/CZBExtension.h"
#include "platform/win/WinProcesses.h"

CZBExtensionDefinition::CZBExtensionDefinition() {
  // The start-up lines come from a context that exists only for them and sends nothing.
  CZBContext logger;
  logger.WriteStartupLines();
  logger.WriteLog("Initializing contexts...");
  const ULONG contexts[] = {EECONTEXT_VIEWER, EECONTEXT_READNOTEMESSAGE};
  for (ULONG id : contexts) {
    CExtContextInfo info;
    info.m_nContextId = id;
    info.m_bCommands = TRUE;
    m_ContextInfo.Add(info);
    AddContextClass(id, RUNTIME_CLASS(CZBContext));
  }
  logger.WriteLog("Completed initializing contexts...");
}

CZBExtensionDefinition* CZBExtensionDefinition::Get() {
  static std::unique_ptr<CZBExtensionDefinition> definition;
  static std::once_flag once;
  std::call_once(once, [] { definition = std::make_unique<CZBExtensionDefinition>(); });
  return definition.get();
}

const CExtContextInfo* CZBExtensionDefinition::FindContextInfo(ULONG nContextId) const {
  for (INT_PTR i = 0; i < m_ContextInfo.GetSize(); ++i)
    if (m_ContextInfo.GetAt(i).m_nContextId == nContextId) return &m_ContextInfo.GetAt(i);
  return NULL;
}

extern "C" LPEXCHEXT ExchExtEntryPoint() {
  CZBExtensionDefinition* pDefinition = CZBExtensionDefinition::Get();
  return new (std::nothrow) CZBExtension(pDefinition);
}

// The client registers the entry point by its ordinal.
extern "C" const ZB_ORDINAL_EXPORT ZbOrdinalExports[] = {{1, "ExchExtEntryPoint"}, {0, NULL}};
