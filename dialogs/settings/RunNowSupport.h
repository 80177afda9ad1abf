// What the settings windows' Run Now buttons share: the progress window the pass runs in, and
// this run's share of the engine's progress counters, kept in a map the window reads afterwards.
#pragma once

#include "dialogs/framework/CKLVProgressDlg.h"
#include "platform/mfc/CMapStringToPtr.h"

class CConfigZB;
class CWnd;

// A new progress window captioned "Run Now" over pParent running pfnWork, with pCounts as its
// user data; template 166 has a second bar, 186 has not. The window deletes itself after Run.
CKLVProgressDlg* NewRunNowProgress(CWnd* pParent, UINT nTemplateId, CMapStringToPtr* pCounts, KLVProgressWork pfnWork);
// A count of the map; 0 when the key is missing.
int RunNowCount(CMapStringToPtr& counts, const char* key);
// What the run added to the engine's counter key since it stood at nBefore, kept under key.
void KeepRunNowCount(CMapStringToPtr& counts, CConfigZB& config, const char* key, int nBefore);
