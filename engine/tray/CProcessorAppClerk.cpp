// The Interactive Clerk's action for one correspondent that the clerk pass found: the messages
// window for the user, or the automatic clerk's folder and rule.
#include "dialogs/settings/CClerkMessagesDlg.h"
#include "engine/tray/CProcessorApp.h"
#include "platform/win/WinSync.h"

BOOL ClerkPromptCallback(CConfigZB* pConfig, CMapiFolder* pFolder, CMapiMessagePtrArray* pMessages, BOOL bSentByMe,
                         BOOL bPrompt, const CClerkRunSettings& run) {
  CProcessorApp* pApp = static_cast<CProcessorApp*>(AfxGetApp());
  return pApp ? pApp->HandleClerkAddress(pConfig, pFolder, pMessages, bSentByMe, bPrompt, run) : FALSE;
}

BOOL CProcessorApp::HandleClerkAddress(CConfigZB* pConfig, CMapiFolder* pFolder, CMapiMessagePtrArray* pMessages,
                                       BOOL bSentByMe, BOOL bPrompt, const CClerkRunSettings& run) {
  if (!pConfig || !pFolder || !pMessages) return FALSE;
  CClerkMessagesDlg dlg;
  dlg.m_pConfig = pConfig;
  dlg.m_pFolder = pFolder;
  dlg.m_pMessages = pMessages;
  dlg.m_bSentByMe = bSentByMe;
  dlg.m_hOwner = m_hOutlookWnd;
  if (bPrompt) {
    dlg.SetupControls();
    // Waiting for the user the worker uses nothing; what the window's buttons do holds it anew.
    pConfig->BeginIdle();
    dlg.DoModal();
    pConfig->EndIdle();
    return dlg.m_bCreated;
  }

  BOOL bDebug = pConfig->m_General.bDebugClerk;
  CString name = CConfigZB::MakeClerkFolderName(*pMessages, bSentByMe, run.bAutoRemoveBrackets);
  if (name.IsEmpty()) {
    if (bDebug) pConfig->WriteLog("   No folder/sender display name to use");
    return FALSE;
  }
  if (bDebug) pConfig->WriteLog("   Creating new subfolder '" + name + "'...");
  CMapiFolder& location = pConfig->m_General.DefaultLocFolder;
  CMapiFolder* pNew = NULL;
  if (!location.CreateSubfolder(name, &pNew, FALSE, NULL, TRUE) || !pNew) {
    if (bDebug) {
      pConfig->WriteLog(location.GetStatusText());
      pConfig->WriteLog("No new folder created!");
    }
    return FALSE;
  }
  pNew->m_StoreEntryID.Copy(location.m_StoreEntryID);
  if (bDebug) pConfig->WriteLog("   Folder created... creating new rule...");
  dlg.CreateRuleForMessages(FALSE, pNew, run.nAutoReverseType);
  // The new rule moves the correspondent's mail in the very next cycle, whatever the wait type.
  ::InterlockedExchange(&pConfig->m_bRestartRequested, TRUE);
  return dlg.m_bCreated;
}
