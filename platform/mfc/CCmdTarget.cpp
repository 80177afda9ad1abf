// Message map lookup.
#include "platform/mfc/CCmdTarget.h"

// Finds handlers by walking the message maps from the most derived class towards its bases; the
// first match wins, so a derived entry hides a base one.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap() {
  // The null handler ends the entry scan, and the null base function below ends the walk.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT nMessage, UINT nCode, UINT nID) const {
  const bool ranged = nMessage == WM_COMMAND || nMessage == WM_NOTIFY;
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfnHandler; ++e) {
      if (e->nMessage != nMessage) continue;
      // Ranges include both ends: an entry for 100 to 105 takes 105 but not 106.
      if (ranged && (e->nCode != nCode || nID < e->nID || nID > e->nLastID)) continue;
      return e;
    }
  }
  return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void*, void*) {
  const AFX_MSGMAP_ENTRY* e = FindMessageEntry(WM_COMMAND, UINT(nCode), nID);
  if (!e) return FALSE;
  LRESULT result = 0;
  e->pfnHandler(this, nID, MAKEWPARAM(nID, nCode), 0, &result);
  // TRUE means a handler ran, whatever it left in result.
  return TRUE;
}
