// The dialog base class, continued: the built-in actions of push buttons (their declarations
// and what a click runs) and the help pages opened beside a window.
#include "corelib/CFileSystem.h"
#include "corelib/CMapiSession.h"
#include "corelib/CRegistryKey.h"
#include "dialogs/framework/CKLVDialog.h"
#include "platform/mfc/CListBox.h"

namespace {

// Built-in push-button actions are declared and run here. The Set methods store an action code and
// its settings in a button's control binding, and the action methods later read them back from
// that same binding. Some declarations create a missing binding, while the others do nothing
// without one, so for those the button must be bound first. Results mostly go into the shadow
// values of the target binding, not straight into the caller's variables. Recipient actions share
// the address book of the session named in the binding, and failures are shown through m_Status.
KLVServerBrowser g_serverBrowser = NULL;

// The first look comes without a wait, so 51 looks mean 50 waits of 100 ms: about 5 seconds at
// most.
const int kHelpWindowLooks = 51;
const DWORD kHelpWindowWaitMillis = 100;

// Gives 0 both for a parameter that was not declared and for one that cannot be read as a long;
// the string-list actions take 0 as "not set" and stop.
LONG ActionParameter(CControlBinding* pButton, int n) {
  LONG value = 0;
  CPropValue* pValue = pButton->m_ActionParams.FindProp(BINDING_PARAM_TAG(n));
  if (!pValue || !pButton->m_ActionParams.GetLong(BINDING_PARAM_TAG(n), value)) return 0;
  return value;
}

// The number is the contract between declaration and action: 1 and 2 are the template and edit for
// adding, 4 and 5 the same for modifying, and 3 is the list box for adding, modifying and
// removing.
void AddActionParameter(CControlBinding* pButton, int n, LONG value) {
  pButton->m_ActionParams.AddLong(BINDING_PARAM_TAG(n), value, "");
}

// The list box of a string-list action, borrowed for the length of the action.
class CBorrowedListBox : public CListBox {
 public:
  // Copies only the handle, without subclassing, so the control keeps whatever CWnd object it
  // already has.
  explicit CBorrowedListBox(CWnd* pWnd) { m_hWnd = pWnd ? pWnd->m_hWnd : NULL; }
  // The CWnd destructor destroys a window it still holds; clearing the handle first keeps the
  // dialog's real list box alive.
  ~CBorrowedListBox() override { m_hWnd = NULL; }
};

// The small text dialog of the add and modify actions: OK only while the edit holds text.
int RunTextDialog(CWnd* pParent, int nTemplateId, int nEditId, CString& text) {
  CKLVDialog dialog(UINT(nTemplateId), pParent);
  // The caller's string serves both ways: ModifyListString passes the old entry in and takes the
  // edited text from the same variable.
  dialog.BindControl(BIND_TEXT, nEditId, &text);
  dialog.BindControl(BIND_BUTTON, IDOK, NULL, nEditId);
  return int(dialog.DoModal());
}

// Takes out one entry per call, so duplicates survive: removing "a" from a, b, a leaves b, a.
BOOL RemoveFirstEqual(CStringArray& strings, const CString& text) {
  for (INT_PTR i = 0; i < strings.GetSize(); ++i)
    if (strings[i] == text) {
      strings.RemoveAt(i);
      return TRUE;
    }
  return FALSE;
}

// Passed through EnumWindows by address: the process id goes in, and hFound stays NULL until a
// window matches.
struct ProcessWindowSearch {
  DWORD dwProcessId;
  HWND hFound;
};

// EnumWindows goes on while this returns TRUE and stops at FALSE, so the first visible top-level
// window of the process wins.
BOOL CALLBACK FindProcessWindow(HWND hWnd, LPARAM lParam) {
  ProcessWindowSearch* pSearch = reinterpret_cast<ProcessWindowSearch*>(lParam);
  DWORD dwProcessId = 0;
  ::GetWindowThreadProcessId(hWnd, &dwProcessId);
  if (dwProcessId != pSearch->dwProcessId || !::IsWindowVisible(hWnd)) return TRUE;
  pSearch->hFound = hWnd;
  return FALSE;
}

// A logon (the shared one, or one made now) with its address book open; else its message is
// shown over the dialog.
BOOL ReadyAddressBook(CKLVDialog* pDialog, CMapiSession* pSession) {
  // The order matters: an existing logon is used without prompting, and the address book is opened
  // only once there is a logon.
  if ((pSession->GetInterface() || pSession->LogonInteractive(pDialog)) &&
      pSession->OpenAddressBook(ULONG_PTR(pDialog->m_hWnd)))
    return TRUE;
  pDialog->m_Status.SetText(pSession->GetStatusText());
  pDialog->m_Status.ShowError();
  return FALSE;
}

}  // namespace

// One browser serves all dialogs of the process; until it is set, ChooseExchangeServer returns
// without doing anything.
void CKLVDialog::SetServerBrowser(KLVServerBrowser pfnBrowser) { g_serverBrowser = pfnBrowser; }

// ---- Declarations ---------------------------------------------------------------------------------

void CKLVDialog::SetBrowseDirButton(int nId, int nTargetId, int nTabId, int nPage, int nTreeOption) {
  // An unbound button is bound here first, so this declaration also works without an earlier
  // BindControl.
  if (!FindBinding(nId, nTabId, nPage)) BindControl(BIND_BUTTON, nId, NULL, 0, nTabId, nPage);
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_BROWSE_DIR;
    b->m_nTargetId = nTargetId;
    b->m_nTreeOption = nTreeOption;
  }
}

// The two strings are kept by position, extension at 0 and filter at 1, which is how BrowseForFile
// reads them. The array is emptied first so that a second declaration does not leave the old
// strings in those places.
void CKLVDialog::SetFileButton(int nId, int nTargetId, BOOL bOpen, const CString& defaultExt, const CString& filter,
                               int nTabId, int nPage) {
  if (!FindBinding(nId, nTabId, nPage)) BindControl(BIND_BUTTON, nId, NULL, 0, nTabId, nPage);
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = bOpen ? ACTION_OPEN_FILE : ACTION_SAVE_FILE;
    b->m_nTargetId = nTargetId;
    b->m_ItemStrings.RemoveAll();
    b->m_ItemStrings.Add(defaultExt);
    b->m_ItemStrings.Add(filter);
  }
}

void CKLVDialog::SetAddStringButton(int nId, int nTemplateId, int nEditId, int nListId, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_ADD_STRING;
    AddActionParameter(b, 1, nTemplateId);
    AddActionParameter(b, 2, nEditId);
    AddActionParameter(b, 3, nListId);
  }
}

void CKLVDialog::SetModifyStringButton(int nId, int nTemplateId, int nEditId, int nListId, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_MODIFY_STRING;
    AddActionParameter(b, 4, nTemplateId);
    AddActionParameter(b, 5, nEditId);
    AddActionParameter(b, 3, nListId);
  }
}

void CKLVDialog::SetRemoveStringsButton(int nId, int nListId, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_REMOVE_STRINGS;
    AddActionParameter(b, 3, nListId);
  }
}

// pTileWith is kept as a plain pointer and used at the click, so that window object must still
// exist then. With NULL the help opens and no window is moved.
void CKLVDialog::SetHelpButton(int nId, const CString& helpPath, CWnd* pTileWith, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_HELP;
    b->m_HelpPath = helpPath;
    b->m_pTileWith = pTileWith;
  }
}

// The folder variable and the session are kept as pointers and must outlive the binding's use of
// them. The folder set is copied entry by entry, so the caller's map may go away afterwards,
// though not what its pointers refer to.
void CKLVDialog::SetMailFolderButton(int nId, int nTargetId, CBinaryValue* pFolder, CMapiSession* pSession, int nTabId,
                                     int nPage, int nOption, CMapPtrToPtr* pFolderSet) {
  CControlBinding* b = FindBinding(nId, nTabId, nPage);
  if (!b) return;
  b->m_nAction = ACTION_MAIL_FOLDER;
  b->m_nTargetId = nTargetId;
  b->m_pFolderVariable = pFolder;
  b->m_pSession = pSession;
  b->m_nFolderOption = nOption;
  // Emptied before the NULL test, so declaring again without a set drops the earlier one.
  b->m_FolderSet.RemoveAll();
  if (!pFolderSet) return;
  POSITION pos = pFolderSet->GetStartPosition();
  while (pos) {
    void* pKey = NULL;
    void* pValue = NULL;
    pFolderSet->GetNextAssoc(pos, pKey, pValue);
    b->m_FolderSet.SetAt(pKey, pValue);
  }
}

void CKLVDialog::SetPickRecipientButton(int nId, int nTargetId, CString* pName, CString* pAddress,
                                        CMapiSession* pSession, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_PICK_RECIPIENT;
    b->m_nTargetId = nTargetId;
    b->m_pNameVariable = pName;
    b->m_pAddressVariable = pAddress;
    b->m_pSession = pSession;
  }
}

// The three type flags and the text count only when nRestrict is not 0; otherwise AddRecipients
// opens the unrestricted selection.
void CKLVDialog::SetAddRecipientsButton(int nId, int nListId, CMapiSession* pSession, int nTabId, int nPage,
                                        int nRestrict, BOOL bMailUsers, BOOL bDistLists, BOOL bRemoteUsers,
                                        const CString& text) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_ADD_RECIPIENTS;
    b->m_nRecipientListId = nListId;
    b->m_pSession = pSession;
    b->m_nRestrictSelection = nRestrict;
    b->m_bAllowMailUsers = bMailUsers;
    b->m_bAllowDistLists = bDistLists;
    b->m_bAllowRemoteUsers = bRemoteUsers;
    b->m_RestrictText = text;
  }
}

void CKLVDialog::SetClearRecipientsButton(int nId, int nListId, CMapiSession* pSession, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_CLEAR_RECIPIENTS;
    b->m_nRecipientListId = nListId;
    b->m_pSession = pSession;
  }
}

void CKLVDialog::SetRemoveRecipientsButton(int nId, int nListId, CMapiSession* pSession, int nTabId, int nPage) {
  // Reuses the clear declaration for the list and session, then replaces the action code. The
  // order cannot be swapped, because the first call sets its own code.
  SetClearRecipientsButton(nId, nListId, pSession, nTabId, nPage);
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_nAction = ACTION_REMOVE_RECIPIENTS;
}

void CKLVDialog::SetExchangeServerButton(int nId, int nTargetId, const DWORD* pParams, int nTabId, int nPage) {
  if (!FindBinding(nId, nTabId, nPage)) BindControl(BIND_BUTTON, nId, NULL, 0, nTabId, nPage);
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nAction = ACTION_EXCHANGE_SERVER;
    b->m_nTargetId = nTargetId;
    // The values are copied, so the caller's array may be temporary, but it must hold at least
    // seven; NULL gives seven zeros.
    for (int i = 0; i < 7; ++i) b->m_ServerParams[i] = pParams ? pParams[i] : 0;
  }
}

// ---- Recipients ---------------------------------------------------------------------------------------

void CKLVDialog::PickRecipient(CControlBinding* pButton) {
  CMapiSession* pSession = pButton->m_pSession;
  CControlBinding* pTarget = pButton->m_nTargetId ? FindIn(m_Bindings, pButton->m_nTargetId) : NULL;
  if (!pTarget || !pSession) return;
  CMapiAddressBook& book = pSession->m_AddressBook;
  BOOL bCancelled = FALSE;
  // Nothing is selected until the logon and address book are ready; the helper has already shown
  // any failure.
  if (!ReadyAddressBook(this, pSession)) return;
  if (!book.SelectRecipients(m_hWnd, &bCancelled, TRUE, NULL, FALSE, "")) {
    // A cancelled selection also comes back as a failure, so the flag is tested first to keep a
    // cancel from showing an error.
    if (bCancelled) return;
    m_Status.SetText(book.GetStatusText());
    m_Status.ShowError();
    return;
  }
  // Confirming with nobody chosen leaves the earlier name and address as they were.
  if (book.GetUserCount() == 0) return;
  CMailUser* pUser = book.GetUser(0);
  // The first user fills the button's own name and address shadows, while the target control gets
  // the display name only.
  pButton->m_NameShadow = pUser->m_strDisplayName;
  pButton->m_AddressShadow = pUser->m_strEmailAddress;
  pTarget->m_TextShadow = pUser->m_strDisplayName;
}

void CKLVDialog::AddRecipients(CControlBinding* pButton) {
  CMapiSession* pSession = pButton->m_pSession;
  CWnd* pList = FindDlgItem(pButton->m_nRecipientListId);
  if (!pList || !pSession) return;
  if (!ReadyAddressBook(this, pSession)) return;
  CMapiAddressBook& book = pSession->m_AddressBook;
  BOOL bCancelled = FALSE;
  BOOL bChosen = pButton->m_nRestrictSelection
                     ? book.SelectRecipientsByType(m_hWnd, &bCancelled, FALSE, pButton->m_bAllowMailUsers,
                                                   pButton->m_bAllowDistLists, pButton->m_bAllowRemoteUsers,
                                                   pButton->m_RestrictText)
                     : book.SelectRecipients(m_hWnd, &bCancelled, FALSE, NULL, FALSE, "");
  if (!bChosen) {
    if (bCancelled) return;
    m_Status.SetText(book.GetStatusText());
    m_Status.ShowError();
    return;
  }
  CBorrowedListBox list(pList);
  // The lines are rebuilt from the address book's users instead of being appended, so the box
  // shows exactly the current selection.
  list.ResetContent();
  for (int i = 0; i < book.GetUserCount(); ++i) list.AddString(book.GetUser(i)->m_strDisplayName);
}

// Empties the session's user list by removing the user at index 0 until the count is 0, which
// relies on RemoveUser lowering the count. The list box is cleared even when the button has no
// session.
void CKLVDialog::ClearRecipients(CControlBinding* pButton) {
  if (pButton->m_pSession) {
    CMapiAddressBook& book = pButton->m_pSession->m_AddressBook;
    while (book.GetUserCount() > 0) book.RemoveUser(book.GetUser(0));
  }
  if (CWnd* pList = FindDlgItem(pButton->m_nRecipientListId)) CBorrowedListBox(pList).ResetContent();
}

// Lines are matched to users by display name, one user per selected line: two selected lines with
// the same name remove two users.
void CKLVDialog::RemoveRecipients(CControlBinding* pButton) {
  CWnd* pList = FindDlgItem(pButton->m_nRecipientListId);
  if (!pList || !pButton->m_pSession) return;
  CMapiAddressBook& book = pButton->m_pSession->m_AddressBook;
  CBorrowedListBox list(pList);
  // A single-selection list box answers LB_ERR (-1) here, so nothing is removed and the box is
  // merely refilled.
  int nSelected = list.GetSelCount();
  if (nSelected > 0) {
    CArray<int, int> selected;
    // LB_GETSELITEMS writes line indices into this buffer, so it must have its full size before
    // the message is sent.
    selected.SetSize(nSelected);
    ::SendMessageA(list.m_hWnd, LB_GETSELITEMS, WPARAM(nSelected), reinterpret_cast<LPARAM>(selected.GetData()));
    for (int i = 0; i < nSelected; ++i) {
      CString text;
      list.GetText(selected[i], text);
      for (int u = 0; u < book.GetUserCount(); ++u)
        if (book.GetUser(u)->m_strDisplayName == text) {
          book.RemoveUser(book.GetUser(u));
          // Stops after one match, since the removal has also changed the indices being walked.
          break;
        }
    }
  }
  // The box is refilled only after the loop, because the collected indices refer to the old lines.
  list.ResetContent();
  for (int i = 0; i < book.GetUserCount(); ++i) list.AddString(book.GetUser(i)->m_strDisplayName);
}

// ---- Files and servers --------------------------------------------------------------------------------

void CKLVDialog::BrowseForFile(CControlBinding* pButton) {
  CControlBinding* pTarget = pButton->m_nTargetId ? FindIn(m_Bindings, pButton->m_nTargetId) : NULL;
  if (!pTarget) return;
  // The target's current text is the path handed to the dialog, and the same variable brings back
  // the chosen one.
  CString path = pTarget->m_TextShadow;
  CString defaultExt = pButton->m_ItemStrings.GetSize() > 0 ? pButton->m_ItemStrings[0] : CString();
  CString filter = pButton->m_ItemStrings.GetSize() > 1 ? pButton->m_ItemStrings[1] : CString();
  CFileSystem files;
  BOOL bCancelled = FALSE;
  BOOL bDone = pButton->m_nAction == ACTION_OPEN_FILE
                   ? files.ShowOpenFileDialog(path, defaultExt, filter, this, bCancelled)
                   : files.ShowSaveFileDialog(path, defaultExt, filter, this, bCancelled);
  if (!bDone || bCancelled) return;
  pTarget->m_TextShadow = path;
  // The control is refreshed before OnFileChosen runs, so the hook finds the dialog already
  // showing the new path.
  UpdateData(FALSE);
  OnFileChosen(pButton->m_nControlId, path);
}

// The installed browser reports in two ways: FALSE means failure, with a text to show, while a
// cancel is a successful call whose result is not IDOK. Only a text binding can take the server
// name.
void CKLVDialog::ChooseExchangeServer(CControlBinding* pButton) {
  CControlBinding* pTarget = pButton->m_nTargetId ? FindIn(m_Bindings, pButton->m_nTargetId) : NULL;
  if (!pTarget || pTarget->m_nKind != BIND_TEXT || !g_serverBrowser) return;
  CString server;
  CString error;
  // Starting from IDCANCEL makes a browser that never sets the result count as cancelled.
  INT_PTR nResult = IDCANCEL;
  if (!g_serverBrowser(this, pButton->m_ServerParams, server, &nResult, error)) {
    m_Status.SetText(error);
    m_Status.ShowError();
    return;
  }
  if (nResult != IDOK) return;
  pTarget->m_TextShadow = server;
  UpdateData(FALSE);
}

// ---- String lists -------------------------------------------------------------------------------------

void CKLVDialog::AddListString(CControlBinding* pButton) {
  int nTemplateId = int(ActionParameter(pButton, 1));
  int nEditId = int(ActionParameter(pButton, 2));
  int nListId = int(ActionParameter(pButton, 3));
  CWnd* pList = nListId ? FindDlgItem(nListId) : NULL;
  if (!nTemplateId || !nEditId || !pList) return;
  CString text;
  if (RunTextDialog(this, nTemplateId, nEditId, text) == IDCANCEL || text.IsEmpty()) return;
  // The hook can refuse the text: on FALSE neither the shadow nor the box is changed.
  if (!OnListAdd(nListId, text)) return;
  // Shadow and visible list are both extended to stay in step; a list box without a binding gets
  // the visible line alone.
  if (CControlBinding* pListBinding = FindIn(m_Bindings, nListId)) pListBinding->m_StringsShadow.Add(text);
  CBorrowedListBox(pList).AddString(text);
}

void CKLVDialog::RemoveListStrings(CControlBinding* pButton) {
  int nListId = int(ActionParameter(pButton, 3));
  CWnd* pList = nListId ? FindDlgItem(nListId) : NULL;
  CControlBinding* pListBinding = nListId ? FindIn(m_Bindings, nListId) : NULL;
  if (!pList || !pListBinding) return;
  CBorrowedListBox list(pList);
  for (int i = list.GetCount() - 1; i >= 0; --i) {
    // GetSel gives 0 for an unselected line and LB_ERR (-1) on error; both are skipped.
    if (list.GetSel(i) <= 0) continue;
    CString text;
    list.GetText(i, text);
    OnListRemove(nListId, text);
    // The line is read again after the hook, so the search of the shadow does not depend on what
    // the hook did with its argument.
    CString entry;
    list.GetText(i, entry);
    // Searched by text, not by index, because a sorted list box can hold its lines in another
    // order than the shadow.
    RemoveFirstEqual(pListBinding->m_StringsShadow, entry);
    list.DeleteString(UINT(i));
  }
  UpdateControlStates();
}

// Needs exactly one selected line, and tells the user when there is none or more than one. The
// edited text then replaces the first equal entry in the list's shadow, unless the dialog is
// cancelled or OnListModify refuses.
void CKLVDialog::ModifyListString(CControlBinding* pButton) {
  int nTemplateId = int(ActionParameter(pButton, 4));
  int nEditId = int(ActionParameter(pButton, 5));
  int nListId = int(ActionParameter(pButton, 3));
  CWnd* pList = nListId ? FindDlgItem(nListId) : NULL;
  if (!nTemplateId || !nEditId || !pList) return;
  CBorrowedListBox list(pList);
  int nSelected = list.GetSelCount();
  int nIndex = -1;
  // LB_ERR marks a single-selection box, where GetCurSel gives the line; a multiple-selection box
  // is scanned for its one selected line instead.
  if (nSelected == LB_ERR) {
    nIndex = list.GetCurSel();
    nSelected = nIndex == LB_ERR ? 0 : 1;
  } else if (nSelected == 1) {
    for (int i = 0; i < list.GetCount() && nIndex < 0; ++i)
      if (list.GetSel(i) > 0) nIndex = i;
  }
  if (list.GetCount() == 0 || nSelected == 0) {
    m_Status.SetText("You must select an item before clicking the Modify button.");
    m_Status.ShowError();
    return;
  }
  if (nSelected > 1) {
    m_Status.SetText(
        "You must select a single item before clicking the Modify button.\nYou currently have multiple items selected.");
    m_Status.ShowError();
    return;
  }
  CString oldText;
  list.GetText(nIndex, oldText);
  // The old text is kept apart from the edited copy, since it is the key for finding the shadow
  // entry afterwards.
  CString text = oldText;
  if (RunTextDialog(this, nTemplateId, nEditId, text) == IDCANCEL) return;
  if (!OnListModify(nListId, text)) return;
  CControlBinding* pListBinding = FindIn(m_Bindings, nListId);
  if (!pListBinding) return;
  for (INT_PTR i = 0; i < pListBinding->m_StringsShadow.GetSize(); ++i)
    if (pListBinding->m_StringsShadow[i] == oldText) {
      pListBinding->m_StringsShadow[i] = text;
      break;
    }
}

// ---- Links and help -----------------------------------------------------------------------------------

void CKLVDialog::OpenButtonLink(CControlBinding* pButton) {
  CWnd* pControl = FindDlgItem(pButton->m_nControlId);
  if (!pControl) return;
  // The address is the button's own caption, so the caption must be text that can be opened as it
  // stands.
  CString address;
  pControl->GetWindowText(address);
  CFileSystem files;
  files.OpenUrl(address);
}

void CKLVDialog::ShowHelp(CControlBinding* pButton) {
  // The parts are joined without a separator, so one of them has to supply it.
  CString path = CRegistryKey::GetAppPath("Kelvanta") + pButton->m_HelpPath;
  CFileSystem files;
  DWORD dwProcessId = 0;
  // The file services report their own failure; the window stays as it is.
  if (!files.OpenHtmlFile(path, &dwProcessId)) return;
  if (!pButton->m_pTileWith) return;
  HWND hViewer = WaitForProcessWindow(dwProcessId);
  // When the declared window is not a framework dialog, this dialog is tiled in its place.
  CKLVDialog* pTile = dynamic_cast<CKLVDialog*>(pButton->m_pTileWith);
  // If no viewer window turned up in time, NULL is passed on and only the dialog itself is moved.
  CWnd* pViewer = hViewer ? CWnd::FromHandle(hViewer) : NULL;
  if (pTile) pTile->TileWithWindow(pViewer);
  else TileWithWindow(pViewer);
}

// Blocks the calling thread between looks and handles no messages meanwhile; returns NULL when no
// visible window of the process appears.
HWND CKLVDialog::WaitForProcessWindow(DWORD dwProcessId) {
  ProcessWindowSearch search = {dwProcessId, NULL};
  for (int nLook = 0; nLook < kHelpWindowLooks; ++nLook) {
    if (nLook > 0) ::Sleep(kHelpWindowWaitMillis);
    ::EnumWindows(FindProcessWindow, reinterpret_cast<LPARAM>(&search));
    if (search.hFound) break;
  }
  return search.hFound;
}

// Puts this window in the left half of the desktop and the other in the right half. On a 1920 wide
// desktop half is 960: a sizable window 1200 wide shrinks to 960 at the left edge, while one 700
// wide keeps its size and moves to 260, ending at the middle.
void CKLVDialog::TileWithWindow(CWnd* pOther) {
  if (!m_hWnd) return;
  RECT desktop = {};
  ::GetWindowRect(::GetDesktopWindow(), &desktop);
  const int half = (desktop.right - desktop.left) / 2;
  RECT self = {};
  ::GetWindowRect(m_hWnd, &self);
  const int width = self.right - self.left;
  const int height = self.bottom - self.top;
  if (width > half && (GetStyle() & WS_THICKFRAME)) {
    ::MoveWindow(m_hWnd, 0, self.top, half, height, TRUE);
  } else {
    // A window of fixed size wider than half would get a negative left edge (960 - 1200 = -240),
    // so it starts at 0 instead.
    int left = half - width;
    ::MoveWindow(m_hWnd, left < 0 ? 0 : left, self.top, width, height, TRUE);
  }
  // On a 1920 by 1080 desktop the other window starts at 961 with width 959 and height 1040.
  if (pOther && pOther->m_hWnd)
    ::MoveWindow(pOther->m_hWnd, half + 1, 0, desktop.right - (half + 1), desktop.bottom - 40, TRUE);
}
