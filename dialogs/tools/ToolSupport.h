// What the mail management tools share: the folder-choosing declaration, the mail folder
// browse windows, running a pass in a progress window, reading a folder's contents in batches,
// the mail-folder test and the sent-by-the-user test.
#pragma once

#include "corelib/CMapiFolder.h"
#include "corelib/CMapiFolderArray.h"
#include "corelib/CMapiSession.h"
#include "dialogs/framework/CKLVDialog.h"
#include "dialogs/framework/CKLVProgressDlg.h"

class CConfigZB;

// The tools' progress windows and their parts.
enum {
  TOOL_PROGRESS_TWO_BARS = 166,
  TOOL_PROGRESS_ONE_BAR = 186,
  TOOL_MAIN_BAR = 1122,
  TOOL_MAIN_TEXT = 1121,
  TOOL_ANIMATION = 1120,
  TOOL_CANCEL = 1119,
  TOOL_SECOND_TEXT = 1123,
  TOOL_SECOND_BAR = 1124,
  TOOL_BATCH_ROWS = 100,
};

// Check box 1103 bound to the tool's include-subfolders flag and button 5 (Browse).
void BindFolderControls(CKLVDialog* pDialog, int* pIncludeSubfolders);

// The mail folder browse window for several folders (template 163) filling rFolders; answers
// the chosen folders' names joined by "; ".
CString BrowseMailFolders(CWnd* pParent, CMapiSession* pSession, CMapiFolderArray& rFolders);
// The browse window for one folder (template 135) filling rFolder, stores too when bStores;
// answers the chosen folder's name.
CString BrowseMailFolder(CWnd* pParent, CMapiSession* pSession, CMapiFolder& rFolder, BOOL bStores);

// Runs pfnWork in a new progress window over pParent (NULL: none) with both texts and, on
// template 166, both bars. TRUE only when the work itself ended with TRUE: Cancel, Esc, the
// close box and a window that could not be created are all failures, and the window's run
// has waited for the work to end before this returns.
BOOL RunToolProgress(CWnd* pParent, UINT nTemplateId, const CString& caption, int nAviId, KLVProgressWork pfnWork);
// The first thing every tool's work does: a progress window that never came up ends it.
BOOL ProgressWindowUp(CKLVProgressDlg* pProgress);

// An error box over pOwner (captioned with its title); pOwner may be NULL.
void ShowToolError(CWnd* pOwner, const CString& text);
void ShowToolInfo(CWnd* pOwner, const CString& text);

// Container class upper-cased empty, "IPM.NOTE" or "IPF.NOTE".
BOOL IsMailFolder(const CMapiFolder& folder);

// Gives the folder's message count to bar nBarId as its range, reads the contents 100 rows at
// a time into the folder's loaded messages (emptied before each batch) and hands every message
// to rVisit, which moves the bar and answers FALSE to end the reading (after Cancel, say). With
// bOnlyExtra the rows hold the entry ID and the extra columns alone (a tool that needs neither
// subject nor delivery time pays for neither). A main text, when given, is shown once the
// count is read, for a tool that names the counting and the reading apart. FALSE when the
// count or a batch cannot be read (shown over the progress window) or the visitor ended it.
template <class TVisitor>
BOOL VisitFolderMessages(CMapiFolder& folder, CKLVProgressDlg* pProgress, int nBarId, CDWordArray* pExtraColumns,
                         TVisitor& rVisit, const CString& readingText = CString(), BOOL bOnlyExtra = FALSE) {
  int nCount = 0;
  if (!folder.GetContentsCount(&nCount)) {
    ShowToolError(pProgress, folder.GetStatusText());
    return FALSE;
  }
  pProgress->SetBarRange(nBarId, nCount, 1);
  if (!readingText.IsEmpty()) pProgress->SetText(readingText);
  CMapiTable table;
  if (!folder.OpenContentsTable(table, pExtraColumns, bOnlyExtra)) {
    ShowToolError(pProgress, folder.GetStatusText());
    return FALSE;
  }
  for (;;) {
    int nTotal = 0;
    if (!folder.ReadMessages(table, &nTotal, TOOL_BATCH_ROWS, pExtraColumns, TRUE)) {
      ShowToolError(pProgress, folder.GetStatusText());
      return FALSE;
    }
    if (folder.GetMessageCount() == 0) return TRUE;
    for (int i = 0; i < folder.GetMessageCount(); ++i)
      if (!rVisit(folder.GetMessage(i))) {
        folder.ClearMessages();
        return FALSE;
      }
  }
}

// The folders of the roots' map (with their subtrees of mail folders, reloaded, when
// bWithSubfolders) in the map's order, the main bar given one step per folder and nExtraSteps.
// A map that cannot be built is shown over the progress window; FALSE.
BOOL MapFoldersForWork(CKLVProgressDlg* pProgress, CMapiFolderArray& roots, BOOL bWithSubfolders, int nExtraSteps,
                       CPtrArray& folders);

// Whether the user sent the open message: its sender address (read from the message when the
// members lack it) is one of the profile's own addresses, letter case ignored. FALSE when the
// sender's address cannot be read.
BOOL IsMessageSentByUser(CConfigZB* pConfig, CMapiMessage* pMessage, BOOL* pbSent);
