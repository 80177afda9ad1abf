// What the settings windows' Run Now buttons share: the progress window and the run's counts.
#include "dialogs/settings/RunNowSupport.h"

#include "engine/CConfigZB.h"

namespace {

// Prepares the progress window of a Run Now pass and keeps that pass's counts in a map. Integers
// are stored directly in the map's pointer values, so nothing in it has to be freed.
const UINT kTwoBarsTemplate = 166;

}  // namespace

// The map is held by address and must outlive the run.
CKLVProgressDlg* NewRunNowProgress(CWnd* pParent, UINT nTemplateId, CMapStringToPtr* pCounts, KLVProgressWork pfnWork) {
  CKLVProgressDlg* pProgress = new CKLVProgressDlg(pParent, nTemplateId, 1122, 1121, 1120, 1119);
  if (nTemplateId == kTwoBarsTemplate) pProgress->m_nSecondaryBarId = 1124;
  pProgress->m_nSecondaryTextId = 1123;
  pProgress->m_nAviResourceId = 184;
  pProgress->m_Caption = "Run Now";
  pProgress->m_pUserData = pCounts;
  pProgress->m_pfnWork = pfnWork;
  return pProgress;
}

int RunNowCount(CMapStringToPtr& counts, const char* key) {
  void* value = NULL;
  return counts.Lookup(key, value) ? int(INT_PTR(value)) : 0;
}

// The caller reads nBefore ahead of the run: a counter going from 40 to 47 is kept as 7.
void KeepRunNowCount(CMapStringToPtr& counts, CConfigZB& config, const char* key, int nBefore) {
  counts.SetAt(key, reinterpret_cast<void*>(INT_PTR(config.GetProgressCount(key) - nBefore)));
}
