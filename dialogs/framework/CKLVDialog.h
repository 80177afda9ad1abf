// The dialog base class of the system's windows. A window declares its controls as bindings
// (and its tab pages) before DoModal; the class fills the controls from the bound members when
// the window opens, exchanges their values through shadow copies, enables dependants as the
// user works, routes every control event to a virtual hook, and writes the members only when
// the window commits on OK.
#pragma once

#include "corelib/CIndexedArray.h"
#include "corelib/CStatusMessage.h"
#include "dialogs/framework/CAnchorInfo.h"
#include "dialogs/framework/CControlBinding.h"
#include "dialogs/framework/CKLVListBoxHotSpots.h"
#include "dialogs/framework/CKLVListCtrl.h"
#include "dialogs/framework/CKLVTreeCtrl.h"
#include "dialogs/framework/CStableArray.h"
#include "dialogs/framework/CTabInfo.h"
#include "platform/mfc/CDataExchange.h"
#include "platform/mfc/CDialog.h"
#include "platform/win/WinOwnerDraw.h"

class CKLVDialog;

// The application's hooks: called with every framework dialog when it has opened and when it
// has really ended (OK accepted, Cancel, close box, CloseDialog).
typedef void (*KLVDialogHook)(CKLVDialog* pDialog);
// Checks the values of a plain dialog on OK; FALSE keeps it open.
typedef BOOL (*KLVApplyCallback)(CKLVDialog* pDialog);
// The folder pickers the folder and mail-folder actions open, installed by the program (they
// live with the settings windows). The folder browser gets the starting path in rPath and
// leaves the chosen one there; the mail-folder picker gets the starting entry ID in rEntryId
// and leaves the chosen one there with its display path in rDisplayPath. Both answer the
// window's result (IDOK when something was chosen).
typedef INT_PTR (*KLVFolderBrowser)(CWnd* pParent, const CString& caption, int nTreeOption, CString& rPath);
typedef INT_PTR (*KLVMailFolderPicker)(CWnd* pParent, const CString& caption, CMapiSession* pSession, int nOption,
                                       CMapPtrToPtr* pFolderSet, CBinaryValue& rEntryId, CString& rDisplayPath);
// The Exchange server browse window, installed by the program like the folder pickers: reads
// the organisation when it has not yet (FALSE with its message in rError when that fails),
// else runs the window with the button's seven parameters and leaves the chosen server's name
// in rServer; *pnResult gets the window's result.
typedef BOOL (*KLVServerBrowser)(CWnd* pParent, const DWORD* pParams, CString& rServer, INT_PTR* pnResult,
                                 CString& rError);

class CKLVDialog : public CDialog {
  DECLARE_DYNCREATE(CKLVDialog)

 public:
  CKLVDialog();
  // nTemplateId: the dialog template; pParent NULL for a top-level dialog.
  CKLVDialog(UINT nTemplateId, CWnd* pParent);
  ~CKLVDialog() override;

  // ---- Process-wide settings ---------------------------------------------------------------
  // The cursor resource every dialog shows while busy.
  static void SetBusyCursor(UINT nCursorId);
  static UINT GetBusyCursor();
  // The small icon every dialog sets when it opens.
  static void SetDialogIcon(HICON hIcon);
  static HICON GetDialogIcon();
  // The application's open and close hooks; either may be NULL.
  static void SetGlobalHooks(KLVDialogHook pfnInit, KLVDialogHook pfnClose);
  static void SetFolderPickers(KLVFolderBrowser pfnBrowser, KLVMailFolderPicker pfnMailPicker);
  static void SetServerBrowser(KLVServerBrowser pfnBrowser);
  // The status texts' own dialog (CStatusMessage::ShowInDialog), which every program that
  // links this file gets installed at start.
  static int ShowStatusInDialog(CWnd* pParent, UINT nTemplateId, UINT nButtonId, UINT nTextId, const CString& caption,
                                const CString& text);

  // ---- Creation ----------------------------------------------------------------------------
  // Creates the window modeless from the template and parent; the class library's result.
  BOOL CreateModeless();

  // ---- Declarations (before DoModal) -----------------------------------------------------------
  // Appends a binding to the dialog (nTabId 0) or to page nPage of tab control nTabId; nothing
  // when that tab control or page was not declared.
  virtual void BindControl(int nKind, int nId, void* pVariable, int nControllingId = 0, int nTabId = 0,
                           int nPage = 0, int bAlwaysDisabled = 0);
  void SetRadioValue(int nId, int nValue, int nTabId = 0, int nPage = 0);
  void SetInvertDependants(int nId, int nTabId = 0, int nPage = 0);
  void SetControlText(int nId, const CString& text, int nTabId = 0, int nPage = 0);
  void SetComboStrings(int nId, const CStringArray& strings, int nTabId = 0, int nPage = 0);
  void SetListStrings(int nId, const CStringArray& strings, int nTabId = 0, int nPage = 0);
  void SetReadOnly(int nId, int bReadOnly, int nTabId = 0, int nPage = 0);
  void SetDateRange(int nId, const CTime& earliest, const CTime& latest, int nTabId = 0, int nPage = 0);
  void SetRange(int nId, int nMinimum, int nMaximum, int nTabId = 0, int nPage = 0);
  void SetScrollRange(int nId, int nMinimum, int nMaximum, int nTabId = 0, int nPage = 0);
  void SetMaxLength(int nId, int nCharacters, int nTabId = 0, int nPage = 0);
  void SetControlVisible(int nId, int bVisible, int nTabId = 0, int nPage = 0);
  void AddEnableIndex(int nId, int nIndex, int nTabId = 0, int nPage = 0);
  void SetActionParameters(int nId, const CPropArray& params, int nTabId = 0, int nPage = 0);
  // A push button that ends the dialog with its own id; with bCommit the values are read and
  // written to the members first (OnApply is not asked).
  void SetCloseButton(int nId, int bCommit);

  // ---- Button actions (the button's binding first; the folder, file and server buttons are
  // bound here when they have none) ------------------------------------------------------------
  void SetBrowseDirButton(int nId, int nTargetId, int nTabId = 0, int nPage = 0, int nTreeOption = 0);
  // bOpen: the open-file dialog, else the save-file dialog.
  void SetFileButton(int nId, int nTargetId, BOOL bOpen, const CString& defaultExt, const CString& filter,
                     int nTabId = 0, int nPage = 0);
  // The small text dialog nTemplateId with its edit nEditId adds to (changes the selected
  // string of) list box nListId.
  void SetAddStringButton(int nId, int nTemplateId, int nEditId, int nListId, int nTabId = 0, int nPage = 0);
  void SetModifyStringButton(int nId, int nTemplateId, int nEditId, int nListId, int nTabId = 0, int nPage = 0);
  void SetRemoveStringsButton(int nId, int nListId, int nTabId = 0, int nPage = 0);
  // helpPath is relative to the install folder; pTileWith (or NULL) shares the desktop with
  // the help viewer.
  void SetHelpButton(int nId, const CString& helpPath, CWnd* pTileWith, int nTabId = 0, int nPage = 0);
  void SetMailFolderButton(int nId, int nTargetId, CBinaryValue* pFolder, CMapiSession* pSession, int nTabId = 0,
                           int nPage = 0, int nOption = 0, CMapPtrToPtr* pFolderSet = NULL);
  void SetPickRecipientButton(int nId, int nTargetId, CString* pName, CString* pAddress, CMapiSession* pSession,
                              int nTabId = 0, int nPage = 0);
  void SetAddRecipientsButton(int nId, int nListId, CMapiSession* pSession, int nTabId, int nPage, int nRestrict,
                              BOOL bMailUsers, BOOL bDistLists, BOOL bRemoteUsers, const CString& text);
  void SetClearRecipientsButton(int nId, int nListId, CMapiSession* pSession, int nTabId = 0, int nPage = 0);
  void SetRemoveRecipientsButton(int nId, int nListId, CMapiSession* pSession, int nTabId = 0, int nPage = 0);
  void SetExchangeServerButton(int nId, int nTargetId, const DWORD* pParams, int nTabId = 0, int nPage = 0);

  void AddTabControl(int nTabId);
  void AddTabPage(int nTabId, const CString& caption, int nTemplateId);

  // ---- Anchors and saved positions -----------------------------------------------------------
  // Declared after the bindings, controls from top to bottom. With all four flags 0 the anchor
  // takes the flags of the one declared before it.
  void AddAnchor(int nId, int bStretchWidth, int bStretchHeight, int bMoveRight, int bMoveDown);
  // The control's first anchor takes an equal share of the height gained; its index, or the
  // number of anchors when the control has none.
  int ShareAnchorHeight(int nId);
  // The product and the mail profile under which window positions are kept; nothing is kept
  // while either is empty.
  static void SetPlacementKeyNames(const CString& name1, const CString& name2);
  // Keeps the position of a resizable top-level window shown normally.
  void SaveWindowPosition();

  // ---- Look-ups ------------------------------------------------------------------------------
  CControlBinding* FindBinding(int nId, int nTabId = 0, int nPage = 0, int bSearchAll = 0);
  CControlBinding* FindBindingOfKind(int nId, int nKind);
  CTabInfo* FindTab(int nTabId);
  CTabPageInfo* FindPage(int nTabId, int nPage);
  // The dialog's own item, else the item of an open page; NULL when none.
  CWnd* FindDlgItem(int nId);

  // ---- Values ----------------------------------------------------------------------------------
  // Moves values between shadows and members: bLoad members to shadows, else shadows to
  // members (after reading the controls). pIds limits it to those control ids (DWORDs);
  // bOpenPagesOnly limits the stored page bindings to those of open pages.
  void UpdateBoundData(BOOL bLoad, const CDWordArray* pIds = NULL, BOOL bOpenPagesOnly = FALSE);
  void CopyBindingValue(CControlBinding* pBinding, BOOL bLoad);
  void UpdateControlStates();
  void SyncRadioGroup(int nRadioId);
  void SyncPageRadioGroups();

  // ---- Tab pages -------------------------------------------------------------------------------
  // Shows page nPage of tab control nTabId (closing the open one first); always 0.
  virtual int SetActivePage(int nTabId, int nPage);
  void ClosePage(int nTabId);
  void CloseAllPages();

  // ---- Ending and placing ----------------------------------------------------------------------
  // Ends the modal dialog with nResult; runs the close hook.
  void CloseDialog(int nResult);
  void CenterOver(CWnd* pWnd, BOOL bStayOnTop);
  void RestoreOwnerChain();

  // ---- Folder actions for bindings of any owner ------------------------------------------------
  // The folder browser starting at the target's text; a binding that belongs to no window
  // (or whose target this dialog does not know) is its own target.
  void BrowseForDirectory(CControlBinding* pButton, const CString& caption);
  // The mail-folder picker starting at the button's folder shadow; the chosen entry ID goes to
  // the folder shadow and its display path to the target control (or, without one, to the
  // button's own text shadow).
  void ChooseMailFolder(CControlBinding* pButton, const CString& caption);

  // ---- The other built-in actions (the click has read the controls; the reload after it shows
  // what they stored) -------------------------------------------------------------------------------
  void PickRecipient(CControlBinding* pButton);
  void AddRecipients(CControlBinding* pButton);
  void ClearRecipients(CControlBinding* pButton);
  void RemoveRecipients(CControlBinding* pButton);
  void BrowseForFile(CControlBinding* pButton);
  void ChooseExchangeServer(CControlBinding* pButton);
  void AddListString(CControlBinding* pButton);
  void RemoveListStrings(CControlBinding* pButton);
  void ModifyListString(CControlBinding* pButton);
  void OpenButtonLink(CControlBinding* pButton);
  void ShowHelp(CControlBinding* pButton);
  // A visible top-level window of the process, looked for up to 51 times 100 ms apart.
  static HWND WaitForProcessWindow(DWORD dwProcessId);
  // This dialog on the left half of the desktop, the other window on the right half.
  void TileWithWindow(CWnd* pOther);

  // ---- Hooks -------------------------------------------------------------------------------------
  virtual void OnSelChangeUpdate(int nId);
  virtual void OnDataExchange(CDataExchange* pDX, int bPage, int nTemplateId, CKLVDialog* pDialog);
  virtual void OnFileChosen(int nButtonId, const CString& path);
  virtual int OnTrackbarChange(int nId, int nPosition);
  virtual int OnScrollChange(int nId, int nPosition);
  virtual BOOL OnListAdd(int nListId, CString& text);
  virtual BOOL OnListModify(int nListId, CString& text);
  virtual int OnComboSelChange(int nId, int nIndex);
  virtual int OnRadioChange(int nRadioId, int nValue);
  virtual int OnSpinChange(int nSpinId, int nValue);
  virtual void OnListRemove(int nListId, CString& text);
  virtual void OnTreeNotify(int nId, NMHDR* pNotify, LRESULT* pResult);
  virtual void OnListNotify(int nId, NMHDR* pNotify, LRESULT* pResult);
  virtual void CreateRunTimeControls();
  virtual void OnPageClosing(CTabInfo* pTab);
  virtual void OnSaveListCtrl(int nListId, CKLVListCtrl* pList);
  virtual void OnSaveTreeCtrl(int nTreeId, CKLVTreeCtrl* pTree);
  virtual BOOL OnApply();
  virtual void OnClosing();
  virtual void OnListItemChanged(int nListId, CKLVListCtrl* pList, void* pItemData);
  virtual void OnFillListCtrl(int nListId, CKLVListCtrl* pList);
  virtual void OnFillTreeCtrl(int nTreeId, CKLVTreeCtrl* pTree);
  virtual void OnTreeCtrlNotify(int nTreeId, CKLVTreeCtrl* pTree, NMHDR* pNotify);
  virtual void OnListColumnClick(int nListId, CKLVListCtrl* pList, NMLISTVIEW* pNotify);
  virtual void OnEditChange(int nId);
  virtual void OnButton(int nId);
  virtual void OnRadio(int nRadioId);
  virtual void OnCheckBox(int nCheckId);
  virtual void OnSelChange(int nId);
  virtual void OnOwnerDraw(int nId, LPDRAWITEMSTRUCT lpDrawItemStruct);
  virtual BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);

  BOOL OnInitDialog() override;
  // Moves and stretches the anchored controls by the growth since the first size.
  virtual void OnSize(UINT nType, int cx, int cy);
  // The window cannot become smaller than it first was.
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  void OnOK() override;
  void OnCancel() override;

  // ---- State ---------------------------------------------------------------------------------------
  CStatusMessage m_Status;
  CStableArray<CTabInfo> m_Tabs;
  CStableArray<CControlBinding> m_Bindings;
  int m_nFirstClientWidth;
  int m_nFirstClientHeight;
  int m_nInitialPage;
  int m_bOpened;
  int m_bEmbeddedPage;
  int m_bTabPage;
  int m_bSkipExchange;
  int m_nLastClickedId;
  UINT m_nTemplateId;
  CWnd* m_pParent;
  CString m_Caption;
  int m_bListFilling;
  int m_bListDispatch;
  int m_bBusy;
  CWnd* m_pCenterOver;
  int m_bStayOnTop;  // kept on top after centring (the "ALWAYS ON TOP" setting)
  CKLVListBoxHotSpots m_HotSpots;
  KLVApplyCallback m_pfnApply;
  CIndexedArray<CAnchorInfo> m_Anchors;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void PreInitDialog() override;

  // Message handlers (one map entry per notification covers the ids 0 to 6000).
  afx_msg void OnCommandRange(UINT nId);
  afx_msg void OnSelChangeRange(UINT nId);
  afx_msg void OnEditChangeRange(UINT nId);
  afx_msg void OnTabSelChange(UINT nId, NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnTreeNotifyRange(UINT nId, NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnListNotifyRange(UINT nId, NMHDR* pNotify, LRESULT* pResult);
  afx_msg void OnClose();
  afx_msg LRESULT OnDrawItemMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSetCursorMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnVScrollMessage(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnHScrollMessage(WPARAM wParam, LPARAM lParam);

  void OnButtonClicked(int nId);
  // "Are you sure you want to delete the <one> you selected?", or "the <count> <many>" for more
  // than one; TRUE when the answer is yes.
  BOOL AskDeleteSelected(INT_PTR nCount, const CString& one, const CString& many);
  void CheckSpinBuddies(CWnd* pEdited);
  void DispatchListNotify(int nId, CWnd* pControl, NMHDR* pNotify);
  void DispatchTreeNotify(int nId, CWnd* pControl, NMHDR* pNotify);

  DECLARE_MESSAGE_MAP()

 private:
  void InitBinding(CControlBinding* pBinding);
  BOOL ExchangeBinding(CDataExchange* pDX, CControlBinding* pBinding);
  void ReplayPageBindings(CTabPageInfo* pPage, CKLVDialog* pPageDialog);
  // Gives a page's button the built-in action of its stored binding (all but the link and
  // close actions).
  static void CarryButtonAction(CControlBinding* pStored, CControlBinding* pPageButton);
  // Deletes the pages closed while their own event ran (bAll: every one, busy or not).
  void DeleteClosedPages(BOOL bAll);
  CPtrArray m_ClosedPages;
  CKLVDialog* OwningDialog();
  CKLVDialog* ParentDialog() const;
  CKLVDialog* NearestDialogAncestor() const;
  void BeginBusy();
  void EndBusy();
  // Reads the controls and commits every open page; FALSE (focus on the bad control) when a
  // value could not be read.
  BOOL ReadAllControls();
  void EndWithResult(int nResult);
  // Moves the window to its kept position, when there is one on the desktop.
  void RestoreWindowPosition();
  // The registry key of the kept positions; empty while a name is missing.
  static CString PlacementKeyPath();
  CStableArray<CControlBinding>* BindingsOf(int nTabId, int nPage);
  CControlBinding* FindIn(CStableArray<CControlBinding>& bindings, int nId);
  HWND Item(int nId) const;
};
