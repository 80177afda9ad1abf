// The dialog base class: declarations, opening, the dialog exchange through shadow values,
// committing to the members, enabling dependants, tab pages and the routing of control events.
#include "dialogs/framework/CKLVDialog.h"

#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVHiddenAppDialog.h"
#include "platform/win/WinResources.h"

namespace {
// These settings belong to the process and are shared by all framework dialogs. They start as 0 or
// NULL, and each place that uses one tests for that first, so a program may leave them unset.
UINT g_busyCursor = 0;
HICON g_dialogIcon = NULL;
KLVDialogHook g_initHook = NULL;
KLVDialogHook g_closeHook = NULL;
KLVFolderBrowser g_folderBrowser = NULL;
KLVMailFolderPicker g_mailFolderPicker = NULL;

// The message map routes control ids from 0 to this number; a control with a higher id, say 6001,
// sends its notifications past the framework's range handlers.
const int kLastRoutedId = 6000;

// Looks in the permanent handle map, so a window without a C++ object of its own, such as a plain
// tab control, gives NULL. The searches for owners and parents below count on that.
CKLVDialog* DialogOf(HWND hWnd) { return hWnd ? dynamic_cast<CKLVDialog*>(CWnd::FromHandlePermanent(hWnd)) : NULL; }

CString ListText(HWND hList, int nIndex) {
  CString text;
  // LB_GETTEXTLEN leaves out the terminating null, hence the extra character in the buffer. For an
  // index outside the list it returns LB_ERR, which is negative, and the text stays empty.
  int len = int(::SendMessageA(hList, LB_GETTEXTLEN, WPARAM(nIndex), 0));
  if (len < 0) return text;
  LPTSTR buf = text.GetBuffer(len + 1);
  ::SendMessageA(hList, LB_GETTEXT, WPARAM(nIndex), reinterpret_cast<LPARAM>(buf));
  text.ReleaseBuffer();
  return text;
}

CString TextOf(HWND hWnd) {
  CString text;
  int len = ::GetWindowTextLengthA(hWnd);
  LPTSTR buf = text.GetBuffer(len + 1);
  ::GetWindowTextA(hWnd, buf, len + 1);
  text.ReleaseBuffer();
  return text;
}

// The class library's reading of a number edit: blanks around an optional sign and digits.
BOOL ParseInteger(const CString& text, int& value) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  BOOL negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return FALSE;
  long long v = 0;
  while (*p >= '0' && *p <= '9') {
    v = v * 10 + (*p++ - '0');
    // Tested after each digit, so v cannot overflow. One more than the largest int passes here for
    // the sake of the sign: "-2147483648" is read as the smallest int, while "2147483648" is
    // refused below.
    if (v > 2147483648LL) return FALSE;
  }
  while (*p == ' ' || *p == '\t') ++p;
  if (*p || (!negative && v > 2147483647LL)) return FALSE;
  value = int(negative ? -v : v);
  return TRUE;
}

BOOL ContainsId(const CDWordArray* pIds, int nId) {
  // No list means no filter, so the id passes. An empty list is different: it lets nothing
  // through.
  if (!pIds) return TRUE;
  for (INT_PTR i = 0; i < pIds->GetSize(); ++i)
    if (int(pIds->GetAt(i)) == nId) return TRUE;
  return FALSE;
}
// Installed before main in every program that has dialogs of the framework: this file is
// linked whenever a CKLVDialog is made.
[[maybe_unused]] const bool g_bStatusDialogInstalled =
    (CStatusMessage::SetDialogHook(&CKLVDialog::ShowStatusInDialog), true);

}  // namespace

IMPLEMENT_DYNCREATE(CKLVDialog, CDialog)

BEGIN_MESSAGE_MAP(CKLVDialog, CDialog)
  ON_MESSAGE(WM_SETCURSOR, OnSetCursorMessage)
  ON_CONTROL_RANGE(CBN_SELCHANGE, 0, kLastRoutedId, OnSelChangeRange)
  ON_CONTROL_RANGE(BN_CLICKED, 0, kLastRoutedId, OnCommandRange)
  ON_CONTROL_RANGE(EN_CHANGE, 0, kLastRoutedId, OnEditChangeRange)
  ON_NOTIFY_RANGE(TCN_SELCHANGE, 0, kLastRoutedId, OnTabSelChange)
  ON_NOTIFY_RANGE(TVN_ITEMEXPANDING, 0, kLastRoutedId, OnTreeNotifyRange)
  ON_NOTIFY_RANGE(TVN_SELCHANGED, 0, kLastRoutedId, OnTreeNotifyRange)
  ON_NOTIFY_RANGE(LVN_ITEMACTIVATE, 0, kLastRoutedId, OnListNotifyRange)
  ON_NOTIFY_RANGE(LVN_ITEMCHANGED, 0, kLastRoutedId, OnListNotifyRange)
  ON_NOTIFY_RANGE(LVN_COLUMNCLICK, 0, kLastRoutedId, OnListNotifyRange)
  ON_MESSAGE(WM_DRAWITEM, OnDrawItemMessage)
  ON_WM_CLOSE()
  ON_WM_SIZE()
  ON_WM_GETMINMAXINFO()
  ON_MESSAGE(WM_VSCROLL, OnVScrollMessage)
  ON_MESSAGE(WM_HSCROLL, OnHScrollMessage)
END_MESSAGE_MAP()

CKLVDialog::CKLVDialog() : CKLVDialog(0, NULL) {}

// Template and parent are kept beside the base class's own copies because CreateModeless hands
// them to Create later. The template id also goes to the exchange hook, which can tell the pages
// of a window apart by it.
CKLVDialog::CKLVDialog(UINT nTemplateId, CWnd* pParent)
    : CDialog(nTemplateId, pParent),
      m_nFirstClientWidth(0),
      m_nFirstClientHeight(0),
      m_nInitialPage(0),
      m_bOpened(0),
      m_bEmbeddedPage(0),
      m_bTabPage(0),
      m_bSkipExchange(0),
      m_nLastClickedId(0),
      m_nTemplateId(nTemplateId),
      m_pParent(pParent),
      m_bListFilling(0),
      m_bListDispatch(0),
      m_bBusy(0),
      m_pCenterOver(NULL),
      m_bStayOnTop(0),
      m_pfnApply(NULL) {}

CKLVDialog::~CKLVDialog() {
  // Pages are closed by OK, Cancel and the close action; a dialog destroyed otherwise still
  // takes its page windows down before their objects.
  for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i) {
    CTabInfo* pTab = m_Tabs.GetAt(i);
    if (pTab->m_pOpenPage) {
      if (pTab->m_pOpenPage->m_hWnd) pTab->m_pOpenPage->DestroyWindow();
      delete pTab->m_pOpenPage;
      pTab->m_pOpenPage = NULL;
    }
  }
  // TRUE also deletes pages still marked busy, since no later call could do it.
  DeleteClosedPages(TRUE);
}

// ---- Process-wide settings ------------------------------------------------------------------

void CKLVDialog::SetBusyCursor(UINT nCursorId) { g_busyCursor = nCursorId; }
UINT CKLVDialog::GetBusyCursor() { return g_busyCursor; }
void CKLVDialog::SetDialogIcon(HICON hIcon) { g_dialogIcon = hIcon; }
HICON CKLVDialog::GetDialogIcon() { return g_dialogIcon; }

void CKLVDialog::SetGlobalHooks(KLVDialogHook pfnInit, KLVDialogHook pfnClose) {
  g_initHook = pfnInit;
  g_closeHook = pfnClose;
}

void CKLVDialog::SetFolderPickers(KLVFolderBrowser pfnBrowser, KLVMailFolderPicker pfnMailPicker) {
  g_folderBrowser = pfnBrowser;
  g_mailFolderPicker = pfnMailPicker;
}

BOOL CKLVDialog::CreateModeless() { return CDialog::Create(m_nTemplateId, m_pParent); }

void CKLVDialog::PreInitDialog() {}

// ---- Declarations ------------------------------------------------------------------------------

CStableArray<CControlBinding>* CKLVDialog::BindingsOf(int nTabId, int nPage) {
  // Tab 0 stands for the window itself, and the page number is then ignored. An unknown tab or
  // page gives NULL, and the declaring calls then do nothing and give no sign of it.
  if (nTabId == 0) return &m_Bindings;
  CTabPageInfo* pPage = FindPage(nTabId, nPage);
  return pPage ? &pPage->m_Bindings : NULL;
}

// When an id is bound twice, the first declaration is the one found, so the setters reach that
// one. FindBindingOfKind can tell the two apart by kind.
CControlBinding* CKLVDialog::FindIn(CStableArray<CControlBinding>& bindings, int nId) {
  for (INT_PTR i = 0; i < bindings.GetSize(); ++i)
    if (bindings[i].m_nControlId == nId) return bindings.GetAt(i);
  return NULL;
}

// Has to come before the setters, which look the binding up by id and do nothing when it is
// missing, and before the window or page opens, which is when bindings are turned into control
// settings. The variable must have the type listed for the kind, because the exchange casts by
// kind alone, and it must outlive the dialog.
void CKLVDialog::BindControl(int nKind, int nId, void* pVariable, int nControllingId, int nTabId, int nPage,
                             int bAlwaysDisabled) {
  CStableArray<CControlBinding>* pBindings = BindingsOf(nTabId, nPage);
  if (!pBindings) return;
  CControlBinding* pBinding = pBindings->Add();
  pBinding->m_nKind = nKind;
  pBinding->m_nControlId = nId;
  pBinding->m_pVariable = pVariable;
  pBinding->m_nControllingId = nControllingId;
  pBinding->m_bAlwaysDisabled = bAlwaysDisabled;
}

void CKLVDialog::SetRadioValue(int nId, int nValue, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_nRadioValue = nValue;
}

void CKLVDialog::SetInvertDependants(int nId, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_bInvert = 1;
}

// The text shares the shadow used for text values. InitBinding shows it on radio buttons and
// static texts, and looks it up among the entries of a selection list box.
void CKLVDialog::SetControlText(int nId, const CString& text, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_TextShadow = text;
}

void CKLVDialog::SetComboStrings(int nId, const CStringArray& strings, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_ItemStrings.Copy(strings);
}

void CKLVDialog::SetListStrings(int nId, const CStringArray& strings, int nTabId, int nPage) {
  SetComboStrings(nId, strings, nTabId, nPage);
}

void CKLVDialog::SetReadOnly(int nId, int bReadOnly, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_bReadOnly = bReadOnly;
}

void CKLVDialog::SetDateRange(int nId, const CTime& earliest, const CTime& latest, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_EarliestDate = earliest;
    b->m_LatestDate = latest;
  }
}

void CKLVDialog::SetRange(int nId, int nMinimum, int nMaximum, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) {
    b->m_nMinimum = nMinimum;
    b->m_nMaximum = nMaximum;
  }
}

void CKLVDialog::SetScrollRange(int nId, int nMinimum, int nMaximum, int nTabId, int nPage) {
  SetRange(nId, nMinimum, nMaximum, nTabId, nPage);
}

void CKLVDialog::SetMaxLength(int nId, int nCharacters, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_nMaxLength = nCharacters;
}

void CKLVDialog::SetControlVisible(int nId, int bVisible, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_bVisible = bVisible;
}

void CKLVDialog::AddEnableIndex(int nId, int nIndex, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_EnableIndexes.Add(DWORD(nIndex));
}

void CKLVDialog::SetActionParameters(int nId, const CPropArray& params, int nTabId, int nPage) {
  if (CControlBinding* b = FindBinding(nId, nTabId, nPage)) b->m_ActionParams.Copy(params);
}

void CKLVDialog::SetCloseButton(int nId, int bCommit) {
  if (CControlBinding* b = FindBinding(nId)) {
    b->m_nAction = ACTION_CLOSE;
    // A push button has no check state, so its check shadow is free to hold the commit flag that
    // OnButtonClicked reads.
    b->m_nCheckShadow = bCommit;
  }
}

void CKLVDialog::AddTabControl(int nTabId) { m_Tabs.Add()->m_nTabId = nTabId; }

// Pages are numbered from 0 in the order of these calls. The tab must have been added before,
// otherwise the page is dropped, and the page must exist before controls are bound to it, because
// BindingsOf looks it up.
void CKLVDialog::AddTabPage(int nTabId, const CString& caption, int nTemplateId) {
  CTabInfo* pTab = FindTab(nTabId);
  if (!pTab) return;
  CTabPageInfo* pPage = pTab->m_Pages.Add();
  pPage->m_Caption = caption;
  pPage->m_nTemplateId = nTemplateId;
}

// ---- Look-ups -------------------------------------------------------------------------------------

CControlBinding* CKLVDialog::FindBinding(int nId, int nTabId, int nPage, int bSearchAll) {
  // The window's own bindings go first, then the stored ones of its pages, open or not. An owner
  // needs this when a page passes a click on: the control is not in the owner's own list.
  if (bSearchAll) {
    if (CControlBinding* b = FindIn(m_Bindings, nId)) return b;
    for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t)
      for (INT_PTR p = 0; p < m_Tabs[t].m_Pages.GetSize(); ++p)
        if (CControlBinding* b = FindIn(m_Tabs[t].m_Pages[p].m_Bindings, nId)) return b;
  }
  CStableArray<CControlBinding>* pBindings = BindingsOf(nTabId, nPage);
  return pBindings ? FindIn(*pBindings, nId) : NULL;
}

CControlBinding* CKLVDialog::FindBindingOfKind(int nId, int nKind) {
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i)
    if (m_Bindings[i].m_nControlId == nId && m_Bindings[i].m_nKind == nKind) return m_Bindings.GetAt(i);
  return NULL;
}

CTabInfo* CKLVDialog::FindTab(int nTabId) {
  for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i)
    if (m_Tabs[i].m_nTabId == nTabId) return m_Tabs.GetAt(i);
  return NULL;
}

CTabPageInfo* CKLVDialog::FindPage(int nTabId, int nPage) {
  CTabInfo* pTab = FindTab(nTabId);
  return pTab ? pTab->m_Pages.GetAt(nPage) : NULL;
}

HWND CKLVDialog::Item(int nId) const { return m_hWnd ? ::GetDlgItem(m_hWnd, nId) : NULL; }

// Looks in this window, then in the open tab pages and whatever they hold, then in embedded pages.
// A page's controls are children of the page, so GetDlgItem on this window alone would miss them.
// The result may be a temporary object of the class library and should not be kept.
CWnd* CKLVDialog::FindDlgItem(int nId) {
  if (HWND h = Item(nId)) return CWnd::FromHandle(h);
  for (INT_PTR i = 0; i < m_Tabs.GetSize(); ++i)
    if (CKLVDialog* pPage = m_Tabs[i].m_pOpenPage)
      if (CWnd* pItem = pPage->FindDlgItem(nId)) return pItem;
  // A page embedded in this window (a wizard's page on show) is a child window of it.
  for (HWND h = m_hWnd ? ::GetWindow(m_hWnd, GW_CHILD) : NULL; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    CKLVDialog* pPage = DialogOf(h);
    if (pPage && pPage->m_bEmbeddedPage)
      if (CWnd* pItem = pPage->FindDlgItem(nId)) return pItem;
  }
  return NULL;
}

CKLVDialog* CKLVDialog::OwningDialog() {
  if (!m_hWnd) return NULL;
  // Two steps for a tab page, whose parent is the tab control inside the dialog; one step for an
  // embedded page, which sits in the dialog directly.
  if (m_bTabPage) return DialogOf(::GetParent(::GetParent(m_hWnd)));
  if (m_bEmbeddedPage) return DialogOf(::GetParent(m_hWnd));
  return NULL;
}

// Goes one step up and no further. For a tab page that step ends at the tab control, so the result
// is NULL; NearestDialogAncestor climbs past such windows.
CKLVDialog* CKLVDialog::ParentDialog() const { return m_hWnd ? DialogOf(::GetParent(m_hWnd)) : NULL; }

CKLVDialog* CKLVDialog::NearestDialogAncestor() const {
  for (HWND h = m_hWnd ? ::GetParent(m_hWnd) : NULL; h; h = ::GetParent(h))
    if (CKLVDialog* pDialog = DialogOf(h)) return pDialog;
  return NULL;
}

// ---- Opening ------------------------------------------------------------------------------------------

BOOL CKLVDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (g_initHook) g_initHook(this);
  if (!m_Caption.IsEmpty()) SetWindowText(m_Caption);
  m_Status.SetOwner(this);
  if (g_dialogIcon) SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(g_dialogIcon));
  // Entries and ranges go into the controls before any value does: a combo selection would
  // otherwise find no entry, and a position the wrong range. The hooks that fill lists and trees
  // run from here too, when the members have not yet been loaded into the shadows.
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i) InitBinding(m_Bindings.GetAt(i));
  for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t) {
    HWND hTab = Item(m_Tabs[t].m_nTabId);
    if (!hTab) continue;
    for (INT_PTR p = 0; p < m_Tabs[t].m_Pages.GetSize(); ++p) {
      TCITEM item = {};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<LPSTR>(static_cast<LPCTSTR>(m_Tabs[t].m_Pages[p].m_Caption));
      ::SendMessageA(hTab, TCM_INSERTITEM, WPARAM(p), reinterpret_cast<LPARAM>(&item));
    }
  }
  // Loads the members into the shadows of this window and of its stored pages. On the way it
  // writes the controls too, but from the shadows as they were before loading; the later
  // UpdateData(FALSE) is what shows the new values.
  UpdateBoundData(TRUE);
  UpdateControlStates();
  if (m_pCenterOver) CenterOver(m_pCenterOver, m_bStayOnTop);
  else CenterWindow();
  RestoreWindowPosition();
  UpdateData(FALSE);
  // Pages open after the loading because they take their values from the stored shadows filled by
  // UpdateBoundData. The same first page number serves each tab control; one that cannot select it
  // answers -1 and opens page 0.
  for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t) {
    int nTabId = m_Tabs[t].m_nTabId;
    HWND hTab = Item(nTabId);
    LRESULT r = hTab ? ::SendMessageA(hTab, TCM_SETCURSEL, WPARAM(m_nInitialPage), 0) : -1;
    SetActivePage(nTabId, r != -1 ? m_nInitialPage : 0);
  }
  // Set after the controls are filled. Until then CheckSpinBuddies and the base's OnSpinChange do
  // nothing, so texts written while opening are neither forced into the range nor reported as
  // changes by the user.
  m_bOpened = TRUE;
  return TRUE;
}

void CKLVDialog::InitBinding(CControlBinding* b) {
  HWND h = Item(b->m_nControlId);
  // A declaration may name a control that the window does not have; the exchange and
  // UpdateControlStates pass over it in the same way.
  if (!h) return;
  if (b->m_bAlwaysDisabled) ::EnableWindow(h, FALSE);
  if (!b->m_bVisible) ::ShowWindow(h, SW_HIDE);
  switch (b->m_nKind) {
    case BIND_BUTTON:
      if (b->m_pVariable) ::SetWindowTextA(h, *static_cast<CString*>(b->m_pVariable));
      break;
    case BIND_RADIO:
    case BIND_STATIC:
      if (!b->m_TextShadow.IsEmpty()) ::SetWindowTextA(h, b->m_TextShadow);
      break;
    case BIND_TEXT: ::SendMessageA(h, EM_SETREADONLY, b->m_bReadOnly, 0); break;
    case BIND_COMBO_INDEX:
    case BIND_COMBO_TEXT:
      for (INT_PTR i = 0; i < b->m_ItemStrings.GetSize(); ++i)
        ::SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(b->m_ItemStrings[i])));
      // The selection needs the entries added just above. With -1, or a number past the last
      // entry, CB_SETCURSEL leaves the combo box without a selection.
      if (b->m_nKind == BIND_COMBO_INDEX && b->m_pVariable)
        ::SendMessageA(h, CB_SETCURSEL, WPARAM(*static_cast<int*>(b->m_pVariable)), 0);
      break;
    case BIND_DATETIME:
      if (b->m_EarliestDate != b->m_LatestDate) {
        SYSTEMTIME range[2];
        b->m_EarliestDate.GetAsSystemTime(range[0]);
        b->m_LatestDate.GetAsSystemTime(range[1]);
        ::SendMessageA(h, DTM_SETRANGE, GDTR_MIN | GDTR_MAX, reinterpret_cast<LPARAM>(range));
      }
      break;
    // UDM_SETRANGE wants the maximum in the low word and the minimum in the high word, the reverse
    // of TBM_SETRANGE below: a range of 1 to 100 is MAKELPARAM(100, 1). The bounds have to fit 16
    // bits.
    case BIND_SPIN: ::SendMessageA(h, UDM_SETRANGE, 0, MAKELPARAM(b->m_nMaximum, b->m_nMinimum)); break;
    // NULL in place of a notification makes the dispatcher ask for the list to be filled. The tree
    // view below works the same way.
    case BIND_LISTVIEW: DispatchListNotify(b->m_nControlId, CWnd::FromHandle(h), NULL); break;
    case BIND_LISTBOX:
    case BIND_LISTBOX_SEL: {
      // In a BIND_LISTBOX with a variable these entries last until the next loading exchange,
      // which empties the box and fills it from the strings shadow. Without a variable they stay.
      for (INT_PTR i = 0; i < b->m_ItemStrings.GetSize(); ++i)
        ::SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(b->m_ItemStrings[i])));
      if (::SendMessageA(h, LB_GETCOUNT, 0, 0) <= 0) break;
      LRESULT sel = 0;
      if (b->m_nKind == BIND_LISTBOX_SEL) {
        sel = ::SendMessageA(h, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(b->m_TextShadow)));
        if (sel == LB_ERR) sel = 0;
      }
      ::SendMessageA(h, LB_SETCURSEL, WPARAM(sel), 0);
      break;
    }
    case BIND_TREEVIEW: DispatchTreeNotify(b->m_nControlId, CWnd::FromHandle(h), NULL); break;
    case BIND_SCROLLBAR: {
      SCROLLINFO si = {};
      si.cbSize = sizeof si;
      si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
      si.nMin = b->m_nMinimum;
      si.nMax = b->m_nMaximum;
      // A page of 1 keeps the maximum within reach, as the last position is nMax - (nPage - 1):
      // for 0 to 50 that is 50, while a page of 10 would stop at 41.
      si.nPage = 1;
      si.nPos = 0;
      ::SetScrollInfo(h, SB_CTL, &si, TRUE);
      ::EnableScrollBar(h, SB_CTL, ESB_ENABLE_BOTH);
      break;
    }
    case BIND_TRACKBAR: ::SendMessageA(h, TBM_SETRANGE, FALSE, MAKELPARAM(b->m_nMinimum, b->m_nMaximum)); break;
    default: break;
  }
}

// ---- Dialog exchange ----------------------------------------------------------------------------------

void CKLVDialog::DoDataExchange(CDataExchange* pDX) {
  // The exchange hook runs on the dialog that owns this one, with this dialog's details.
  CKLVDialog* pTop = this;
  BOOL bReached = TRUE;
  // A page in a page climbs more than one step. When the chain breaks, because a window on the way
  // has no dialog object or no handle, the hook is left out but the controls are still exchanged.
  while (pTop->m_bTabPage || pTop->m_bEmbeddedPage) {
    pTop = pTop->OwningDialog();
    if (!pTop) {
      bReached = FALSE;
      break;
    }
  }
  if (bReached) pTop->OnDataExchange(pDX, m_bTabPage, int(m_nTemplateId), this);
  // The hook above has run by now, so this flag turns off the declared bindings alone and lets a
  // dialog do the exchange by itself.
  if (m_bSkipExchange) return;
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i)
    if (!ExchangeBinding(pDX, m_Bindings.GetAt(i))) return;
  // Loading may change what a controlling check box, edit or list holds, so the dependants are
  // enabled afresh.
  if (!pDX->m_bSaveAndValidate) UpdateControlStates();
}

BOOL CKLVDialog::ExchangeBinding(CDataExchange* pDX, CControlBinding* b) {
  HWND h = Item(b->m_nControlId);
  if (!h) return TRUE;
  const BOOL bSave = pDX->m_bSaveAndValidate;
  switch (b->m_nKind) {
    case BIND_CHECK:
      if (bSave) b->m_nCheckShadow = int(::SendMessageA(h, BM_GETCHECK, 0, 0));
      else ::SendMessageA(h, BM_SETCHECK, WPARAM(b->m_nCheckShadow), 0);
      break;
    case BIND_RADIO:
      // Nothing is read when saving: SyncRadioGroup put the chosen value into the group's shadows
      // at the click. When loading, a shadow of 2 checks the button whose radio value is 2 and
      // clears the others.
      if (!bSave) ::SendMessageA(h, BM_SETCHECK, b->m_nNumberShadow == b->m_nRadioValue ? BST_CHECKED : BST_UNCHECKED, 0);
      break;
    case BIND_TEXT:
    case BIND_COMBO_TEXT:
      if (bSave) b->m_TextShadow = TextOf(h);
      else ::SetWindowTextA(h, b->m_TextShadow);
      break;
    case BIND_NUMBER:
      if (bSave) {
        // Names the control for the failure that may follow, so that Fail can give it the focus.
        // When the text is no integer, the shadow keeps its former value and the controls after
        // this one are not read.
        pDX->PrepareEditCtrl(b->m_nControlId);
        int value = 0;
        if (!ParseInteger(TextOf(h), value)) {
          AfxMessageBox("Please enter an integer.", MB_ICONEXCLAMATION);
          pDX->Fail();
          return FALSE;
        }
        b->m_nNumberShadow = value;
      } else {
        CString text;
        text.Format("%d", b->m_nNumberShadow);
        ::SetWindowTextA(h, text);
      }
      break;
    case BIND_COMBO_INDEX:
      if (bSave) b->m_nNumberShadow = int(::SendMessageA(h, CB_GETCURSEL, 0, 0));
      else ::SendMessageA(h, CB_SETCURSEL, WPARAM(b->m_nNumberShadow), 0);
      break;
    case BIND_DATETIME: {
      SYSTEMTIME st = {};
      if (bSave) {
        // A picker whose date is switched off answers GDT_NONE; the shadow then keeps the date it
        // had.
        if (::SendMessageA(h, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&st)) == GDT_VALID)
          b->m_DateShadow = CTime(st);
      } else if (b->m_DateShadow.GetAsSystemTime(st)) {
        ::SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&st));
      }
      break;
    }
    case BIND_SPIN:
      if (bSave) {
        // The position is the low word; a set high word means the buddy held no valid number,
        // and the previous value stays.
        LRESULT r = ::SendMessageA(h, UDM_GETPOS, 0, 0);
        // The cast to short restores the sign: -5 is sent as 65531 in the low word and comes back
        // as -5. Numbers beyond 16 bits do not survive the trip.
        if (HIWORD(r) == 0) b->m_nNumberShadow = short(LOWORD(r));
      } else {
        ::SendMessageA(h, UDM_SETPOS, 0, MAKELPARAM(LOWORD(b->m_nNumberShadow), 0));
      }
      break;
    case BIND_STATIC:
    case BIND_STATIC_NOINIT:
      if (!bSave && b->m_pVariable) ::SetWindowTextA(h, *static_cast<CString*>(b->m_pVariable));
      break;
    case BIND_LISTBOX:
      if (!b->m_pVariable) break;
      if (bSave) {
        b->m_StringsShadow.RemoveAll();
        for (int i = 0; i < int(::SendMessageA(h, LB_GETCOUNT, 0, 0)); ++i) b->m_StringsShadow.Add(ListText(h, i));
      } else {
        ::SendMessageA(h, LB_RESETCONTENT, 0, 0);
        for (INT_PTR i = 0; i < b->m_StringsShadow.GetSize(); ++i) {
          // A repeated string is shown once: "a", "b", "a" makes two entries, and the next save
          // reads just those two back into the shadow.
          BOOL bSeen = FALSE;
          for (INT_PTR j = 0; j < i && !bSeen; ++j) bSeen = b->m_StringsShadow[j] == b->m_StringsShadow[i];
          if (!bSeen)
            ::SendMessageA(h, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(b->m_StringsShadow[i])));
        }
        if (::SendMessageA(h, LB_GETCOUNT, 0, 0) > 0) ::SendMessageA(h, LB_SETCURSEL, 0, 0);
      }
      break;
    case BIND_LISTBOX_SEL:
      if (!b->m_pVariable) break;
      if (bSave) {
        int sel = int(::SendMessageA(h, LB_GETCURSEL, 0, 0));
        b->m_TextShadow = sel != LB_ERR ? ListText(h, sel) : CString();
      } else {
        // LB_FINDSTRING accepts an entry that begins with the text, whatever its capitals, and -1
        // starts at the top: the text "Mail" selects "Mailbox" when that comes first. With no
        // match the first entry is selected.
        LRESULT sel =
            ::SendMessageA(h, LB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(b->m_TextShadow)));
        ::SendMessageA(h, LB_SETCURSEL, sel == LB_ERR ? 0 : WPARAM(sel), 0);
      }
      break;
    case BIND_HOTSPOTS:
      // Done when loading and when saving alike. The member receives the address of this dialog's
      // own object; on a tab page that object belongs to the page, so the pointer ends with the
      // page and is set again when the page is next opened.
      m_HotSpots.AttachToControl(this, b->m_nControlId);
      if (b->m_pVariable) *static_cast<CKLVListBoxHotSpots**>(b->m_pVariable) = &m_HotSpots;
      break;
    case BIND_SCROLLBAR:
      if (bSave) b->m_nNumberShadow = ::GetScrollPos(h, SB_CTL);
      else ::SetScrollPos(h, SB_CTL, b->m_nNumberShadow, TRUE);
      break;
    case BIND_TRACKBAR:
      if (bSave) b->m_nNumberShadow = int(::SendMessageA(h, TBM_GETPOS, 0, 0));
      else ::SendMessageA(h, TBM_SETPOS, TRUE, b->m_nNumberShadow);
      break;
    default: break;
  }
  return TRUE;
}

// ---- Shadows and members ----------------------------------------------------------------------------------

void CKLVDialog::CopyBindingValue(CControlBinding* b, BOOL bLoad) {
  // The caption goes one way, from the member to the shadow. Name, address and folder go both
  // ways, each through its own pointer, which on a tab page leads to the stored binding's shadow.
  if (b->m_nKind == BIND_BUTTON) {
    if (bLoad && b->m_pVariable) b->m_TextShadow = *static_cast<CString*>(b->m_pVariable);
    if (b->m_pNameVariable) {
      if (bLoad) b->m_NameShadow = *b->m_pNameVariable;
      else *b->m_pNameVariable = b->m_NameShadow;
    }
    if (b->m_pAddressVariable) {
      if (bLoad) b->m_AddressShadow = *b->m_pAddressVariable;
      else *b->m_pAddressVariable = b->m_AddressShadow;
    }
    if (b->m_pFolderVariable) {
      if (bLoad) b->m_FolderShadow.Copy(*b->m_pFolderVariable);
      else b->m_pFolderVariable->Copy(b->m_FolderShadow);
    }
    return;
  }
  if (!b->m_pVariable) return;
  switch (b->m_nKind) {
    case BIND_CHECK:
      if (bLoad) b->m_nCheckShadow = *static_cast<int*>(b->m_pVariable);
      else *static_cast<int*>(b->m_pVariable) = b->m_nCheckShadow;
      break;
    case BIND_RADIO:
    case BIND_NUMBER:
    case BIND_COMBO_INDEX:
    case BIND_SPIN:
    case BIND_SCROLLBAR:
    case BIND_TRACKBAR:
      if (bLoad) b->m_nNumberShadow = *static_cast<int*>(b->m_pVariable);
      else *static_cast<int*>(b->m_pVariable) = b->m_nNumberShadow;
      break;
    case BIND_TEXT:
    case BIND_LISTBOX_SEL:
    case BIND_COMBO_TEXT:
      if (bLoad) b->m_TextShadow = *static_cast<CString*>(b->m_pVariable);
      else *static_cast<CString*>(b->m_pVariable) = b->m_TextShadow;
      break;
    case BIND_DATETIME:
      if (bLoad) b->m_DateShadow = *static_cast<CTime*>(b->m_pVariable);
      else *static_cast<CTime*>(b->m_pVariable) = b->m_DateShadow;
      break;
    case BIND_LISTBOX:
      if (bLoad) b->m_StringsShadow.Copy(*static_cast<CStringArray*>(b->m_pVariable));
      else static_cast<CStringArray*>(b->m_pVariable)->Copy(b->m_StringsShadow);
      break;
    default: break;
  }
}

void CKLVDialog::UpdateBoundData(BOOL bLoad, const CDWordArray* pIds, BOOL bOpenPagesOnly) {
  // Works from the pages inwards to the members. When saving, an open page first moves its
  // controls into its shadows and those into its variables, which are the shadows of the stored
  // bindings; the loop over the stored bindings then carries them to the members. In the other
  // order the members would miss the last edits on the page.
  CDWordArray openIds;
  for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t) {
    CKLVDialog* pPage = m_Tabs[t].m_pOpenPage;
    if (!pPage) continue;
    pPage->UpdateData(!bLoad);
    pPage->UpdateBoundData(bLoad, pIds, FALSE);
    // Notes which controls are on show, so that bindings of other pages can be left alone. The
    // match is by id alone: a page that is not open but uses the same id is copied too. The
    // window's own bindings are not held back by this.
    if (bOpenPagesOnly)
      for (INT_PTR i = 0; i < pPage->m_Bindings.GetSize(); ++i) openIds.Add(DWORD(pPage->m_Bindings[i].m_nControlId));
  }
  for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t)
    for (INT_PTR p = 0; p < m_Tabs[t].m_Pages.GetSize(); ++p) {
      CStableArray<CControlBinding>& stored = m_Tabs[t].m_Pages[p].m_Bindings;
      for (INT_PTR i = 0; i < stored.GetSize(); ++i) {
        int nId = stored[i].m_nControlId;
        if (!ContainsId(pIds, nId) || (bOpenPagesOnly && !ContainsId(&openIds, nId))) continue;
        CopyBindingValue(stored.GetAt(i), bLoad);
      }
    }
  UpdateData(!bLoad);
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i)
    if (ContainsId(pIds, m_Bindings[i].m_nControlId)) CopyBindingValue(m_Bindings.GetAt(i), bLoad);
}

// ---- Enabling dependants and radio groups ----------------------------------------------------------------

void CKLVDialog::UpdateControlStates() {
  // One pass in the order of declaration, reading each controller's enabled state as it stands at
  // that moment. Where A enables B and B enables C, the binding of A has to be declared before
  // that of B, or C follows the old state of B.
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i) {
    CControlBinding* c = m_Bindings.GetAt(i);
    HWND hc = Item(c->m_nControlId);
    if (!hc) continue;
    BOOL bActive = FALSE;
    BOOL bCombo = FALSE;
    int nComboSel = -1;
    switch (c->m_nKind) {
      case BIND_CHECK: bActive = ::SendMessageA(hc, BM_GETCHECK, 0, 0) != 0 && ::IsWindowEnabled(hc); break;
      case BIND_RADIO: bActive = c->m_nNumberShadow == c->m_nRadioValue && ::IsWindowEnabled(hc); break;
      case BIND_TEXT: bActive = ::GetWindowTextLengthA(hc) > 0; break;
      case BIND_COMBO_INDEX:
        bCombo = TRUE;
        nComboSel = int(::SendMessageA(hc, CB_GETCURSEL, 0, 0));
        break;
      case BIND_LISTVIEW: bActive = ::SendMessageA(hc, LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED) != -1; break;
      case BIND_LISTBOX:
      case BIND_LISTBOX_SEL: {
        // A single-selection list box answers LB_ERR to LB_GETSELCOUNT; whether it has a current
        // selection then decides.
        LRESULT n = ::SendMessageA(hc, LB_GETSELCOUNT, 0, 0);
        bActive = n == LB_ERR ? ::SendMessageA(hc, LB_GETCURSEL, 0, 0) != LB_ERR : n > 0;
        break;
      }
      default: continue;
    }
    if (c->m_bInvert) bActive = !bActive;
    // Kept apart from bActive because of the inversion: a disabled check box counts as not active,
    // m_bInvert would turn that into active, and its dependants would be enabled under a disabled
    // controller.
    const BOOL bControllerDisabled = !::IsWindowEnabled(hc);
    for (INT_PTR j = 0; j < m_Bindings.GetSize(); ++j) {
      CControlBinding* d = m_Bindings.GetAt(j);
      if (d == c || d->m_nControllingId != c->m_nControlId) continue;
      HWND hd = Item(d->m_nControlId);
      if (!hd) continue;
      if (bCombo)
        for (INT_PTR k = 0; k < d->m_EnableIndexes.GetSize(); ++k)
          if (int(d->m_EnableIndexes[k]) == nComboSel) bActive = TRUE;
      ::EnableWindow(hd, !bControllerDisabled && bActive && !d->m_bAlwaysDisabled);
    }
  }
  // The loop above reaches just the controls that name a controller. This one holds the others
  // marked as disabled down too.
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i)
    if (m_Bindings[i].m_bAlwaysDisabled)
      if (HWND h = Item(m_Bindings[i].m_nControlId)) ::EnableWindow(h, FALSE);
}

void CKLVDialog::SyncRadioGroup(int nRadioId) {
  // A group is the radio bindings that point to the same variable, whatever their ids. The value
  // goes into each of their shadows, because the exchange and UpdateControlStates look at a
  // button's own shadow; so this has to run before UpdateControlStates. A button without a
  // variable updates itself alone.
  CControlBinding* pClicked = FindIn(m_Bindings, nRadioId);
  if (!pClicked || pClicked->m_nKind != BIND_RADIO) return;
  const int nValue = pClicked->m_nRadioValue;
  pClicked->m_nNumberShadow = nValue;
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i) {
    CControlBinding* b = m_Bindings.GetAt(i);
    if (b->m_nKind == BIND_RADIO && b->m_pVariable && b->m_pVariable == pClicked->m_pVariable) b->m_nNumberShadow = nValue;
  }
  OnRadioChange(nRadioId, nValue);
}

void CKLVDialog::SyncPageRadioGroups() {
  // On a page the buttons of a group save into the shadow of the group's first binding, while the
  // others keep the old number. UpdateBoundData copies them in turn to one member, so the last
  // would win: shadows of 2, 0 and 0 would store 0. Here the first one's number is spread over the
  // rest beforehand.
  CMapPtrToPtr firstOfGroup;
  for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t)
    for (INT_PTR p = 0; p < m_Tabs[t].m_Pages.GetSize(); ++p) {
      CStableArray<CControlBinding>& stored = m_Tabs[t].m_Pages[p].m_Bindings;
      for (INT_PTR i = 0; i < stored.GetSize(); ++i) {
        CControlBinding* b = stored.GetAt(i);
        if (b->m_nKind != BIND_RADIO || !b->m_pVariable) continue;
        void* pFirst = NULL;
        if (firstOfGroup.Lookup(b->m_pVariable, pFirst))
          b->m_nNumberShadow = WORD(static_cast<CControlBinding*>(pFirst)->m_nNumberShadow);
        else firstOfGroup.SetAt(b->m_pVariable, b);
      }
    }
}

// ---- Tab pages -----------------------------------------------------------------------------------------------

int CKLVDialog::SetActivePage(int nTabId, int nPage) {
  CTabInfo* pTab = FindTab(nTabId);
  HWND hTab = Item(nTabId);
  if (!pTab || !hTab) return 0;
  // Pages that were closed from inside their own event can be deleted now, if that event has
  // returned. ClosePage then stores the values of the page on show before another takes its place.
  DeleteClosedPages(FALSE);
  ClosePage(nTabId);
  CTabPageInfo* pPage = pTab->m_Pages.GetAt(nPage);
  if (!pPage) return 0;
  CKLVDialog* pPageDialog = new CKLVDialog(UINT(pPage->m_nTemplateId), CWnd::FromHandle(hTab));
  // Set before the window is made, because opening it already runs an exchange, and that finds the
  // owner through this flag.
  pPageDialog->m_bTabPage = TRUE;
  ReplayPageBindings(pPage, pPageDialog);
  // The page's controls follow the page's size as the window's follow the window's.
  for (INT_PTR i = 0; i < m_Anchors.GetSize(); ++i) {
    CAnchorInfo anchor = m_Anchors[i];
    // A bottom of 0 means not measured yet, so the page does not inherit positions that were taken
    // in the window.
    anchor.m_rcBase = RECT();
    pPageDialog->m_Anchors.Add(anchor);
  }
  // Entered before creation, so that a look-up made by a hook while the page opens already finds
  // its controls; taken back when creation fails.
  pTab->m_pOpenPage = pPageDialog;
  if (!pPageDialog->CreateModeless()) {
    pTab->m_pOpenPage = NULL;
    delete pPageDialog;
    return 0;
  }
  RECT rc;
  ::GetWindowRect(hTab, &rc);
  // The place is relative to the tab control and the margins are fixed pixels: a control of 400 by
  // 300 gets a page of 390 by 240 at (5, 30).
  pPageDialog->SetWindowPos(NULL, 5, 30, (rc.right - rc.left) - 10, (rc.bottom - rc.top) - 60, SWP_NOZORDER);
  pPageDialog->ShowWindow(SW_SHOW);
  // Reports the selection of each index combo box on the new page as if the user had just made it,
  // so a window that reacts to selections also does so when the page appears.
  for (INT_PTR i = 0; i < pPage->m_Bindings.GetSize(); ++i)
    if (pPage->m_Bindings[i].m_nKind == BIND_COMBO_INDEX) OnSelChange(pPage->m_Bindings[i].m_nControlId);
  return 0;
}

void CKLVDialog::ReplayPageBindings(CTabPageInfo* pPage, CKLVDialog* pPageDialog) {
  // Declares the page's controls again on the page dialog, with the stored binding's shadow in
  // place of the window's member. Edits thus outlive a change of page and reach the members when
  // the window commits. The page holds addresses inside the stored bindings, so these must not
  // move or be removed while it is open.
  CStableArray<CControlBinding>& stored = pPage->m_Bindings;
  for (INT_PTR i = 0; i < stored.GetSize(); ++i) {
    CControlBinding* s = stored.GetAt(i);
    void* pVariable = NULL;
    switch (s->m_nKind) {
      case BIND_BUTTON:
      case BIND_STATIC:
      case BIND_STATIC_NOINIT:
      // These kinds keep the window's own variable: a caption or static text is read and not
      // written back, and the hot-spot pointer has to arrive in the window's member directly.
      case BIND_HOTSPOTS: pVariable = s->m_pVariable; break;
      case BIND_CHECK: pVariable = &s->m_nCheckShadow; break;
      case BIND_RADIO:
        // Every radio button of a group on the page shares the first one's shadow.
        for (INT_PTR j = 0; j <= i; ++j)
          if (stored[j].m_nKind == BIND_RADIO && stored[j].m_pVariable == s->m_pVariable) {
            pVariable = &stored[j].m_nNumberShadow;
            break;
          }
        break;
      case BIND_TEXT:
      case BIND_LISTBOX_SEL:
      case BIND_COMBO_TEXT: pVariable = &s->m_TextShadow; break;
      case BIND_NUMBER:
      case BIND_COMBO_INDEX:
      case BIND_SPIN:
      case BIND_SCROLLBAR:
      case BIND_TRACKBAR: pVariable = &s->m_nNumberShadow; break;
      case BIND_DATETIME: pVariable = &s->m_DateShadow; break;
      case BIND_LISTBOX: pVariable = &s->m_StringsShadow; break;
      default: break;
    }
    int nId = s->m_nControlId;
    // Tab 0 and page 0, because to the page dialog these are its own controls.
    pPageDialog->BindControl(s->m_nKind, nId, pVariable, s->m_nControllingId, 0, 0, s->m_bAlwaysDisabled);
    pPageDialog->SetActionParameters(nId, s->m_ActionParams);
    pPageDialog->SetControlVisible(nId, s->m_bVisible);
    if (s->m_bInvert) pPageDialog->SetInvertDependants(nId);
    for (INT_PTR k = 0; k < s->m_EnableIndexes.GetSize(); ++k) pPageDialog->AddEnableIndex(nId, int(s->m_EnableIndexes[k]));
  }
  // The second pass adds what depends on the kind. Its setters look bindings up by id, so the
  // first pass must have declared them.
  for (INT_PTR i = 0; i < stored.GetSize(); ++i) {
    CControlBinding* s = stored.GetAt(i);
    int nId = s->m_nControlId;
    switch (s->m_nKind) {
      case BIND_RADIO: pPageDialog->SetRadioValue(nId, s->m_nRadioValue); break;
      case BIND_TEXT:
        pPageDialog->SetReadOnly(nId, s->m_bReadOnly);
        pPageDialog->SetMaxLength(nId, s->m_nMaxLength);
        break;
      case BIND_COMBO_INDEX:
      case BIND_COMBO_TEXT:
      case BIND_LISTBOX:
      case BIND_LISTBOX_SEL: pPageDialog->SetComboStrings(nId, s->m_ItemStrings); break;
      case BIND_DATETIME: pPageDialog->SetDateRange(nId, s->m_EarliestDate, s->m_LatestDate); break;
      case BIND_SPIN:
      case BIND_SCROLLBAR:
      case BIND_TRACKBAR: pPageDialog->SetRange(nId, s->m_nMinimum, s->m_nMaximum); break;
      case BIND_STATIC:
        if (!s->m_TextShadow.IsEmpty()) pPageDialog->SetControlText(nId, s->m_TextShadow);
        break;
      case BIND_BUTTON: CarryButtonAction(s, pPageDialog->FindBinding(nId)); break;
      default: break;
    }
  }
}

void CKLVDialog::CarryButtonAction(CControlBinding* s, CControlBinding* b) {
  // Link and close actions are not carried to the page. A click on a page button without an action
  // is passed to the owner, which finds the stored binding and runs its action there; a close
  // button has to end the owner, not the page.
  if (!b || s->m_nAction == ACTION_NONE || s->m_nAction == ACTION_OPEN_LINK || s->m_nAction == ACTION_CLOSE) return;
  b->m_nAction = s->m_nAction;
  switch (s->m_nAction) {
    case ACTION_BROWSE_DIR: b->m_nTargetId = s->m_nTargetId; break;
    case ACTION_PICK_RECIPIENT:
      // The page's values go to the stored binding's shadows, which reach the members on OK.
      b->m_nTargetId = s->m_nTargetId;
      b->m_pNameVariable = &s->m_NameShadow;
      b->m_pAddressVariable = &s->m_AddressShadow;
      b->m_pSession = s->m_pSession;
      break;
    case ACTION_MAIL_FOLDER: {
      b->m_nTargetId = s->m_nTargetId;
      b->m_pFolderVariable = &s->m_FolderShadow;
      b->m_pSession = s->m_pSession;
      b->m_nFolderOption = s->m_nFolderOption;
      POSITION pos = s->m_FolderSet.GetStartPosition();
      while (pos) {
        void* pKey = NULL;
        void* pValue = NULL;
        s->m_FolderSet.GetNextAssoc(pos, pKey, pValue);
        b->m_FolderSet.SetAt(pKey, pValue);
      }
      break;
    }
    case ACTION_ADD_RECIPIENTS:
      b->m_nRestrictSelection = s->m_nRestrictSelection;
      b->m_bAllowMailUsers = s->m_bAllowMailUsers;
      b->m_bAllowDistLists = s->m_bAllowDistLists;
      b->m_bAllowRemoteUsers = s->m_bAllowRemoteUsers;
      b->m_RestrictText = s->m_RestrictText;
      // Adding needs the list and the session as well, which the next case carries.
      [[fallthrough]];
    case ACTION_CLEAR_RECIPIENTS:
    case ACTION_REMOVE_RECIPIENTS:
      b->m_nRecipientListId = s->m_nRecipientListId;
      b->m_pSession = s->m_pSession;
      break;
    case ACTION_SAVE_FILE:
    case ACTION_OPEN_FILE:
      b->m_nTargetId = s->m_nTargetId;
      b->m_ItemStrings.Copy(s->m_ItemStrings);
      break;
    case ACTION_EXCHANGE_SERVER:
      b->m_nTargetId = s->m_nTargetId;
      for (int i = 0; i < 7; ++i) b->m_ServerParams[i] = s->m_ServerParams[i];
      break;
    case ACTION_HELP:
      b->m_HelpPath = s->m_HelpPath;
      b->m_pTileWith = s->m_pTileWith;
      break;
    default: break;  // the string-list actions read the parameters already carried
  }
}

void CKLVDialog::ClosePage(int nTabId) {
  CTabInfo* pTab = FindTab(nTabId);
  if (!pTab || !pTab->m_pOpenPage) return;
  CKLVDialog* pPageDialog = pTab->m_pOpenPage;
  // Moves the controls into the page's shadows and those into the stored bindings. OnPageClosing
  // comes next, as it reads lists and trees whose windows must still exist, and it finds the page
  // through m_pOpenPage, which is why that pointer is cleared afterwards.
  pPageDialog->UpdateData(TRUE);
  pPageDialog->UpdateBoundData(FALSE);
  OnPageClosing(pTab);
  pPageDialog->DestroyWindow();
  pTab->m_pOpenPage = NULL;
  // A page closed from inside one of its own events (a window switching pages from a page
  // button) is still on the stack: its object goes once that event has returned.
  if (pPageDialog->m_bBusy) m_ClosedPages.Add(pPageDialog);
  else delete pPageDialog;
}

void CKLVDialog::DeleteClosedPages(BOOL bAll) {
  // Runs backwards so that RemoveAt does not shift entries still to be visited. A page whose event
  // is still running waits for a later call.
  for (INT_PTR i = m_ClosedPages.GetSize() - 1; i >= 0; --i) {
    CKLVDialog* pPage = static_cast<CKLVDialog*>(m_ClosedPages[i]);
    if (!bAll && pPage->m_bBusy) continue;
    delete pPage;
    m_ClosedPages.RemoveAt(i);
  }
}

void CKLVDialog::CloseAllPages() {
  for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t)
    if (m_Tabs[t].m_pOpenPage) ClosePage(m_Tabs[t].m_nTabId);
}

// ---- Ending ----------------------------------------------------------------------------------------------------

BOOL CKLVDialog::ReadAllControls() {
  // Fills this window's shadows and, through the open pages, the stored ones; the pages stay open
  // and nothing is committed to the window's members. FALSE at the first value that cannot be read
  // lets the caller stop before anything is closed.
  if (!UpdateData(TRUE)) return FALSE;
  for (INT_PTR t = 0; t < m_Tabs.GetSize(); ++t) {
    CKLVDialog* pPage = m_Tabs[t].m_pOpenPage;
    if (!pPage) continue;
    if (!pPage->UpdateData(TRUE)) return FALSE;
    pPage->UpdateBoundData(FALSE);
  }
  return TRUE;
}

void CKLVDialog::EndWithResult(int nResult) {
  // The position is saved while the window is still open; EndDialog comes last.
  SaveWindowPosition();
  // The application's table of open windows forgets this one now, and only now.
  if (g_closeHook) g_closeHook(this);
  EndDialog(nResult);
}

void CKLVDialog::OnOK() {
  // A value that cannot be read was reported and its control has the focus: stay open.
  if (!ReadAllControls()) return;
  // The order matters. Groups are evened out before OnApply may look at the shadows, and OnApply
  // may still refuse while the pages are open and the members unchanged. Then the pages go, and
  // UpdateBoundData carries the stored shadows to the members.
  SyncPageRadioGroups();
  if (!OnApply()) return;
  CloseAllPages();
  UpdateBoundData(FALSE);
  EndWithResult(IDOK);
}

void CKLVDialog::OnCancel() {
  // Closing the pages still stores their values in the shadows and runs the hooks that save lists
  // and trees. No UpdateBoundData follows, though, so the window's bound members keep what they
  // had.
  CloseAllPages();
  EndWithResult(IDCANCEL);
}

void CKLVDialog::OnClose() {
  OnClosing();
  // Default processing turns the close box into Cancel, which ends the dialog.
  Default();
}

// Ends the window without reading or committing; a caller that wants the values must do that
// first.
void CKLVDialog::CloseDialog(int nResult) { EndWithResult(nResult); }

void CKLVDialog::CenterOver(CWnd* pWnd, BOOL bStayOnTop) {
  // The desktop takes the place of a window that is not given or no longer exists.
  HWND hOver = pWnd && ::IsWindow(pWnd->m_hWnd) ? pWnd->m_hWnd : ::GetDesktopWindow();
  if (!hOver || !m_hWnd) return;
  RECT over, self;
  ::GetWindowRect(hOver, &over);
  ::GetWindowRect(m_hWnd, &self);
  // Adds half the difference in size to the other window's corner: a dialog 400 wide over a window
  // from 100 to 900 starts at 100 + (800 - 400) / 2 = 300. A negative result, as from a dialog
  // larger than that window or a monitor left of the main one, becomes 0.
  int nLeft = over.left + ((over.right - over.left) - (self.right - self.left)) / 2;
  int nTop = over.top + ((over.bottom - over.top) - (self.bottom - self.top)) / 2;
  if (nLeft < 0) nLeft = 0;
  if (nTop < 0) nTop = 0;
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, nLeft, nTop, 0, 0, SWP_NOSIZE);
  ModifyStyleEx(0, WS_EX_APPWINDOW);
  ShowWindow(SW_SHOW);
  // Going topmost and straight back lifts the dialog above the other windows without keeping it
  // there.
  if (!bStayOnTop) ::SetWindowPos(m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
  ::SetForegroundWindow(m_hWnd);
}

void CKLVDialog::RestoreOwnerChain() {
  ShowWindow(SW_SHOWNORMAL);
  // The climb ends at the hidden application dialog, which must not be shown.
  for (CKLVDialog* p = ParentDialog(); p && !dynamic_cast<CKLVHiddenAppDialog*>(p); p = p->ParentDialog())
    p->ShowWindow(SW_SHOWNORMAL);
}

// ---- Folder actions -------------------------------------------------------------------------------------------------

void CKLVDialog::BrowseForDirectory(CControlBinding* pButton, const CString& caption) {
  if (!pButton || !g_folderBrowser) return;
  CControlBinding* pTarget = pButton->m_nTargetId ? FindIn(m_Bindings, pButton->m_nTargetId) : NULL;
  if (!pTarget) {
    // A declared button without its target does nothing; a binding built on its own (the
    // rule editors hand one over) is its own target.
    if (FindIn(m_Bindings, pButton->m_nControlId) == pButton) return;
    pTarget = pButton;
  }
  // Works on a copy of the target's shadow, so a cancelled choice changes nothing. The control
  // itself is not touched here; a click that came through OnButtonClicked shows the new path with
  // its closing UpdateData.
  CString path = pTarget->m_TextShadow;
  if (g_folderBrowser(this, caption, pButton->m_nTreeOption, path) == IDOK) pTarget->m_TextShadow = path;
}

void CKLVDialog::ChooseMailFolder(CControlBinding* pButton, const CString& caption) {
  if (!pButton || !g_mailFolderPicker) return;
  CBinaryValue entryId;
  // The picker gets a copy, so the button keeps its folder when the choice is cancelled.
  entryId.Copy(pButton->m_FolderShadow);
  CString displayPath;
  if (g_mailFolderPicker(this, caption, pButton->m_pSession, pButton->m_nFolderOption, &pButton->m_FolderSet, entryId,
                         displayPath) != IDOK)
    return;
  pButton->m_FolderShadow.Copy(entryId);
  HWND hTarget = pButton->m_nTargetId ? Item(pButton->m_nTargetId) : NULL;
  if (hTarget) ::SetWindowTextA(hTarget, displayPath);
  else if (FindIn(m_Bindings, pButton->m_nControlId) != pButton) pButton->m_TextShadow = displayPath;
}

// ---- Event routing ----------------------------------------------------------------------------------------------------

void CKLVDialog::BeginBusy() {
  // Calls nest, and each needs its EndBusy. The outermost one disables the window, which keeps
  // further clicks out while an event is handled. The count also tells ClosePage that this object
  // is still at work. The message is sent by hand so that the cursor changes without waiting for
  // the mouse to move.
  if (m_bBusy++ == 0 && m_hWnd) {
    ::EnableWindow(m_hWnd, FALSE);
    SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), 0);
  }
}

void CKLVDialog::EndBusy() {
  // The handler may have closed the window, so the handle is checked again; the count goes down in
  // either case, or DeleteClosedPages would hold the page back.
  if (--m_bBusy == 0 && m_hWnd && ::IsWindow(m_hWnd)) {
    ::EnableWindow(m_hWnd, TRUE);
    // Nothing answers WM_SETCURSOR for a window that is not busy: put the arrow back first.
    ::SetCursor(::LoadCursorA(NULL, IDC_ARROW));
    SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(m_hWnd), 0);
  }
}

void CKLVDialog::OnCommandRange(UINT nId) {
  m_nLastClickedId = int(nId);
  BeginBusy();
  // EndBusy still uses this object afterwards, so a handler must not delete the dialog whose event
  // it is serving.
  OnButtonClicked(int(nId));
  EndBusy();
}

void CKLVDialog::OnButtonClicked(int nId) {
  const BOOL bPage = m_bTabPage || m_bEmbeddedPage;
  // The ids of OK and Cancel arrive through the same range, also from Enter and Esc. On a page
  // they are dropped, as they would end the page without its window.
  if (nId == IDOK || nId == IDCANCEL) {
    if (!bPage) {
      if (nId == IDOK) OnOK();
      else OnCancel();
    }
    return;
  }
  CControlBinding* b = FindBinding(nId, 0, 0, TRUE);
  if (!b) return;
  CKLVDialog* pOwner = bPage ? OwningDialog() : NULL;
  switch (b->m_nKind) {
    case BIND_CHECK:
      // The page sets its own dependants first. The owner then gets the same click, finds the
      // stored binding and calls its OnCheckBox, so a window handles a check box in one place
      // wherever the control sits. Radio buttons and plain buttons take the same way.
      UpdateControlStates();
      if (bPage) {
        if (pOwner) pOwner->OnButtonClicked(nId);
      } else {
        OnCheckBox(nId);
      }
      break;
    case BIND_RADIO:
      SyncRadioGroup(nId);
      UpdateControlStates();
      if (bPage) {
        if (pOwner) pOwner->OnButtonClicked(nId);
      } else {
        OnRadio(nId);
      }
      break;
    case BIND_BUTTON: {
      // Brings what the user typed into the shadows, which the actions work on; UpdateData(FALSE)
      // at the end shows what they changed.
      BOOL bRead = UpdateData(TRUE);
      switch (b->m_nAction) {
        case ACTION_NONE:
          if (bPage) {
            if (pOwner) pOwner->OnButtonClicked(nId);
          } else {
            OnButton(nId);
          }
          break;
        case ACTION_BROWSE_DIR: BrowseForDirectory(b, ""); break;
        case ACTION_MAIL_FOLDER: ChooseMailFolder(b, ""); break;
        case ACTION_PICK_RECIPIENT: PickRecipient(b); break;
        case ACTION_ADD_RECIPIENTS: AddRecipients(b); break;
        case ACTION_CLEAR_RECIPIENTS: ClearRecipients(b); break;
        case ACTION_REMOVE_RECIPIENTS: RemoveRecipients(b); break;
        case ACTION_SAVE_FILE:
        case ACTION_OPEN_FILE: BrowseForFile(b); break;
        case ACTION_EXCHANGE_SERVER: ChooseExchangeServer(b); break;
        case ACTION_ADD_STRING: AddListString(b); break;
        case ACTION_REMOVE_STRINGS: RemoveListStrings(b); break;
        case ACTION_MODIFY_STRING: ModifyListString(b); break;
        case ACTION_OPEN_LINK: OpenButtonLink(b); break;
        case ACTION_HELP: ShowHelp(b); break;
        case ACTION_CLOSE:
          // Commits in the order OnOK uses, but without asking OnApply; with a flag of 0 nothing
          // is committed. The early return also skips the closing UpdateData, which would write
          // the old value over the text that the user has to correct.
          if (b->m_nCheckShadow) {
            // A value that cannot be read keeps the window open, as OK does.
            if (!bRead || !ReadAllControls()) return;
            SyncPageRadioGroups();
            CloseAllPages();
            UpdateBoundData(FALSE);
          }
          // The button's id becomes the dialog's result, so the caller can tell which button ended
          // it.
          CloseDialog(nId);
          break;
        default: break;
      }
      UpdateData(FALSE);
      break;
    }
    default: break;
  }
}

void CKLVDialog::OnEditChangeRange(UINT nId) {
  CControlBinding* b = FindIn(m_Bindings, int(nId));
  HWND h = Item(int(nId));
  CheckSpinBuddies(h ? CWnd::FromHandle(h) : NULL);
  const BOOL bPage = m_bTabPage || m_bEmbeddedPage;
  // The owner of a page, handed the page's change, has no binding for it: only its spin
  // buddies are checked.
  if (!b || !h) return;
  CString text = TextOf(h);
  if (b->m_nMaxLength > 0) {
    // With a limit of 5, a text of 3 ends here, one of 7 is cut to 5 and comes back as a new
    // change, and one of exactly 5 moves the focus to the next control and goes on. The dependants
    // and OnEditChange below are thus reached for a limited edit when it is full.
    if (text.GetLength() < b->m_nMaxLength) return;
    if (text.GetLength() > b->m_nMaxLength) {
      // Putting the cut text back sends EN_CHANGE again, which does the rest.
      ::SetWindowTextA(h, text.Left(b->m_nMaxLength));
      return;
    }
    SendMessage(WM_NEXTDLGCTL, 0, 0);
  }
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i) {
    CControlBinding* d = m_Bindings.GetAt(i);
    if (d->m_nControllingId != int(nId)) continue;
    if (HWND hd = Item(d->m_nControlId)) ::EnableWindow(hd, !text.IsEmpty() && !d->m_bAlwaysDisabled);
  }
  if (bPage) {
    if (CKLVDialog* pOwner = OwningDialog()) pOwner->OnEditChangeRange(nId);
  } else {
    OnEditChange(int(nId));
  }
}

void CKLVDialog::CheckSpinBuddies(CWnd* pEdited) {
  if (!m_bOpened) return;
  // Checks the buddies of all spin controls, but reports a value for the edited one alone, and
  // before it is limited. With a range of 1 to 10 a typed 25 is reported, then replaced by "10",
  // whose own change reports 10. The minimum must not exceed the maximum, or the two bounds would
  // replace each other without end.
  for (INT_PTR i = 0; i < m_Bindings.GetSize(); ++i) {
    CControlBinding* b = m_Bindings.GetAt(i);
    if (b->m_nKind != BIND_SPIN) continue;
    HWND hSpin = Item(b->m_nControlId);
    HWND hBuddy = hSpin ? reinterpret_cast<HWND>(::SendMessageA(hSpin, UDM_GETBUDDY, 0, 0)) : NULL;
    if (!hBuddy) continue;
    int nValue = TextToNumber(TextOf(hBuddy));
    if (pEdited && pEdited->m_hWnd == hBuddy) OnSpinChange(b->m_nControlId, nValue);
    CString bound;
    if (nValue < b->m_nMinimum) bound.Format("%d", b->m_nMinimum);
    else if (nValue > b->m_nMaximum) bound.Format("%d", b->m_nMaximum);
    if (!bound.IsEmpty()) ::SetWindowTextA(hBuddy, bound);
  }
}

void CKLVDialog::OnSelChangeRange(UINT nId) {
  BeginBusy();
  if (m_bTabPage || m_bEmbeddedPage) {
    // The owner's OnSelChange finds the combo box through FindDlgItem, which also looks into the
    // open pages.
    if (CKLVDialog* pOwner = OwningDialog()) pOwner->OnSelChangeRange(nId);
  } else {
    OnSelChange(int(nId));
  }
  EndBusy();
}

void CKLVDialog::OnTabSelChange(UINT nId, NMHDR*, LRESULT* pResult) {
  BeginBusy();
  *pResult = 0;
  // The tab control has switched by the time this notification arrives, so its current selection
  // is the new page. SetActivePage stores the old page's values before it opens that one.
  if (HWND hTab = Item(int(nId))) SetActivePage(int(nId), int(::SendMessageA(hTab, TCM_GETCURSEL, 0, 0)));
  EndBusy();
}

void CKLVDialog::OnTreeNotifyRange(UINT nId, NMHDR* pNotify, LRESULT* pResult) { OnTreeNotify(int(nId), pNotify, pResult); }

void CKLVDialog::OnListNotifyRange(UINT nId, NMHDR* pNotify, LRESULT* pResult) { OnListNotify(int(nId), pNotify, pResult); }

void CKLVDialog::OnTreeNotify(int nId, NMHDR* pNotify, LRESULT* pResult) {
  BeginBusy();
  if (HWND h = Item(nId)) {
    *pResult = 0;
    DispatchTreeNotify(nId, CWnd::FromHandle(h), pNotify);
  }
  EndBusy();
}

void CKLVDialog::OnListNotify(int nId, NMHDR* pNotify, LRESULT* pResult) {
  // Notifications caused by the window's own list operations inside a list hook are not told.
  if (m_bListDispatch) return;
  HWND h = Item(nId);
  if (!h) return;
  *pResult = 0;
  BeginBusy();
  DispatchListNotify(nId, CWnd::FromHandle(h), pNotify);
  EndBusy();
}

void CKLVDialog::DispatchTreeNotify(int nId, CWnd* pControl, NMHDR* pNotify) {
  CKLVDialog* pTop = this;
  while (pTop && (pTop->m_bTabPage || pTop->m_bEmbeddedPage)) pTop = pTop->OwningDialog();
  if (!pTop) return;
  // The wrapper lives for this call, so a hook must not keep its address. A NULL notification, as
  // InitBinding passes, asks for the tree to be filled.
  CKLVTreeCtrl tree(pControl);
  if (pNotify) pTop->OnTreeCtrlNotify(nId, &tree, pNotify);
  else pTop->OnFillTreeCtrl(nId, &tree);
}

void CKLVDialog::DispatchListNotify(int nId, CWnd* pControl, NMHDR* pNotify) {
  // While this is set OnListNotify drops what the hook's own changes to the list cause. The flag
  // sits on the dialog that holds the list, not on the owner whose hook runs.
  m_bListDispatch = TRUE;
  CKLVDialog* pTop = this;
  while (pTop && (pTop->m_bTabPage || pTop->m_bEmbeddedPage)) pTop = pTop->OwningDialog();
  if (pTop) {
    CKLVListCtrl list(pControl);
    if (!pNotify) {
      m_bListFilling = TRUE;
      pTop->OnFillListCtrl(nId, &list);
    } else if (pNotify->code == LVN_ITEMACTIVATE || pNotify->code == LVN_ITEMCHANGED) {
      // The hook gets the data stored with the row, not its index, so it does not depend on the
      // order of the list.
      if (!m_bListFilling) pTop->OnListItemChanged(nId, &list, list.GetItemData(reinterpret_cast<NMLISTVIEW*>(pNotify)->iItem));
    } else {
      pTop->OnListColumnClick(nId, &list, reinterpret_cast<NMLISTVIEW*>(pNotify));
    }
  }
  // Both flags are cleared on the one way out, also when no owner was found. A return added above
  // would leave them set and silence the list from then on.
  m_bListFilling = FALSE;
  m_bListDispatch = FALSE;
}

LRESULT CKLVDialog::OnDrawItemMessage(WPARAM wParam, LPARAM lParam) {
  OnOwnerDraw(int(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  return TRUE;
}

LRESULT CKLVDialog::OnSetCursorMessage(WPARAM wParam, LPARAM lParam) {
  // TRUE ends the handling here; default processing would put the usual cursor back.
  if (OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam))) return TRUE;
  return Default();
}

LRESULT CKLVDialog::OnVScrollMessage(WPARAM wParam, LPARAM lParam) {
  HWND hControl = reinterpret_cast<HWND>(lParam);
  // Without a control handle the message comes from the window's own scroll bar, which the
  // framework leaves to the system; the horizontal handler does the same.
  if (!hControl) return Default();
  const int nId = ::GetDlgCtrlID(hControl);
  if (LOWORD(wParam) <= SB_ENDSCROLL) OnTrackbarChange(nId, int(::SendMessageA(hControl, TBM_GETPOS, 0, 0)));
  else OnScrollChange(nId, ::GetScrollPos(hControl, SB_CTL));
  return 0;
}

LRESULT CKLVDialog::OnHScrollMessage(WPARAM wParam, LPARAM lParam) {
  HWND hControl = reinterpret_cast<HWND>(lParam);
  if (!hControl) return Default();
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ::GetScrollInfo(hControl, SB_CTL, &si);
  // The highest position the thumb can reach: for a range of 0 to 100 and a page of 10 it is 100 -
  // 9 = 91. A page step to the right from 85 would give 95 and is cut to 91.
  const int nLimit = si.nMax - (si.nPage > 0 ? int(si.nPage) - 1 : 0);
  const int nPage = int(si.nPage);
  int nPos = si.nPos;
  switch (LOWORD(wParam)) {
    case SB_LINELEFT:
      if (nPos > si.nMin) --nPos;
      break;
    case SB_LINERIGHT:
      if (nPos < nLimit) ++nPos;
      break;
    case SB_PAGELEFT: nPos = nPos - nPage < si.nMin ? si.nMin : nPos - nPage; break;
    case SB_PAGERIGHT: nPos = nPos + nPage > nLimit ? nLimit : nPos + nPage; break;
    case SB_THUMBPOSITION:
    // The message carries 16 bits of the position; the cast keeps a negative one negative, and
    // positions above 32767 do not fit.
    case SB_THUMBTRACK: nPos = short(HIWORD(wParam)); break;
    case SB_LEFT: nPos = si.nMin; break;
    case SB_RIGHT: nPos = nLimit; break;
    default: break;
  }
  ::SetScrollPos(hControl, SB_CTL, nPos, TRUE);
  // A scroll bar control does not move its thumb by itself, so the position was set first. The
  // hook is told even when the position has not changed, as at an end of the range.
  OnScrollChange(::GetDlgCtrlID(hControl), nPos);
  return 0;
}

// ---- Hooks: what the base does ----------------------------------------------------------------------------------------

void CKLVDialog::OnSelChangeUpdate(int) { UpdateControlStates(); }
void CKLVDialog::OnDataExchange(CDataExchange*, int, int, CKLVDialog*) {}

void CKLVDialog::OnFileChosen(int nButtonId, const CString& path) {
  // This hook and those below pass an event upwards until a dialog overrides them. The string-list
  // hooks climb past windows such as a tab control; the others stop when the direct parent is no
  // framework dialog. With nobody to answer, the result is 0, or TRUE for adding and modifying a
  // string.
  if (CKLVDialog* pParent = ParentDialog()) pParent->OnFileChosen(nButtonId, path);
}

int CKLVDialog::OnTrackbarChange(int nId, int nPosition) {
  CKLVDialog* pParent = ParentDialog();
  return pParent ? pParent->OnTrackbarChange(nId, nPosition) : 0;
}

int CKLVDialog::OnScrollChange(int nId, int nPosition) {
  CKLVDialog* pParent = ParentDialog();
  return pParent ? pParent->OnScrollChange(nId, nPosition) : 0;
}

BOOL CKLVDialog::OnListAdd(int nListId, CString& text) {
  CKLVDialog* pAncestor = NearestDialogAncestor();
  return pAncestor ? pAncestor->OnListAdd(nListId, text) : TRUE;
}

BOOL CKLVDialog::OnListModify(int nListId, CString& text) {
  CKLVDialog* pAncestor = NearestDialogAncestor();
  return pAncestor ? pAncestor->OnListModify(nListId, text) : TRUE;
}

int CKLVDialog::OnComboSelChange(int nId, int nIndex) {
  CKLVDialog* pParent = ParentDialog();
  return pParent ? pParent->OnComboSelChange(nId, nIndex) : 0;
}

int CKLVDialog::OnRadioChange(int nRadioId, int nValue) {
  CKLVDialog* pParent = ParentDialog();
  return pParent ? pParent->OnRadioChange(nRadioId, nValue) : 0;
}

int CKLVDialog::OnSpinChange(int nSpinId, int nValue) {
  if (!m_bOpened) return 0;
  CKLVDialog* pParent = ParentDialog();
  return pParent ? pParent->OnSpinChange(nSpinId, nValue) : 0;
}

void CKLVDialog::OnListRemove(int nListId, CString& text) {
  if (CKLVDialog* pAncestor = NearestDialogAncestor()) pAncestor->OnListRemove(nListId, text);
}

void CKLVDialog::CreateRunTimeControls() {}

void CKLVDialog::OnPageClosing(CTabInfo* pTab) {
  // Lists and trees have no variable, so this is where their content can be saved. The hooks are
  // called on the owner, with wrappers that last for one call around the page's controls.
  CKLVDialog* pPage = pTab ? pTab->m_pOpenPage : NULL;
  if (!pPage) return;
  for (INT_PTR i = 0; i < pPage->m_Bindings.GetSize(); ++i) {
    CControlBinding* b = pPage->m_Bindings.GetAt(i);
    HWND h = pPage->Item(b->m_nControlId);
    if (!h) continue;
    if (b->m_nKind == BIND_LISTVIEW) {
      CKLVListCtrl list(CWnd::FromHandle(h));
      OnSaveListCtrl(b->m_nControlId, &list);
    } else if (b->m_nKind == BIND_TREEVIEW) {
      CKLVTreeCtrl tree(CWnd::FromHandle(h));
      OnSaveTreeCtrl(b->m_nControlId, &tree);
    }
  }
}

void CKLVDialog::OnSaveListCtrl(int, CKLVListCtrl*) {}
void CKLVDialog::OnSaveTreeCtrl(int, CKLVTreeCtrl*) {}

BOOL CKLVDialog::OnApply() {
  // A callback that returns FALSE keeps the window open with nothing committed; without a callback
  // the answer is yes.
  if (m_pfnApply && !m_pfnApply(this)) return FALSE;
  return TRUE;
}

void CKLVDialog::OnClosing() {}
void CKLVDialog::OnListItemChanged(int, CKLVListCtrl*, void*) {}
void CKLVDialog::OnFillListCtrl(int, CKLVListCtrl*) {}
void CKLVDialog::OnFillTreeCtrl(int, CKLVTreeCtrl*) {}
void CKLVDialog::OnTreeCtrlNotify(int, CKLVTreeCtrl*, NMHDR*) {}
void CKLVDialog::OnListColumnClick(int, CKLVListCtrl*, NMLISTVIEW*) {}
void CKLVDialog::OnEditChange(int) {}
void CKLVDialog::OnButton(int) {}
void CKLVDialog::OnRadio(int) {}
void CKLVDialog::OnCheckBox(int) {}

void CKLVDialog::OnSelChange(int nId) {
  CWnd* pControl = FindDlgItem(nId);
  // With nothing selected the index passed on is -1.
  if (pControl) OnComboSelChange(nId, int(pControl->SendMessage(CB_GETCURSEL)));
}

void CKLVDialog::OnOwnerDraw(int nId, LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!lpDrawItemStruct) return;
  if (m_HotSpots.m_hWnd && nId == m_HotSpots.m_nControlId) {
    m_HotSpots.DrawItem(lpDrawItemStruct);
    return;
  }
  // The class library's default: the control's own object draws the item.
  if (CListBox* pList = dynamic_cast<CListBox*>(CWnd::FromHandlePermanent(lpDrawItemStruct->hwndItem)))
    pList->DrawItem(lpDrawItemStruct);
}

BOOL CKLVDialog::OnSetCursor(CWnd*, UINT, UINT) {
  // Without a cursor id from SetBusyCursor a busy window keeps the normal cursor.
  if (m_bBusy && g_busyCursor) {
    ::SetCursor(::LoadCursorA(NULL, MAKEINTRESOURCE(g_busyCursor)));
    return TRUE;
  }
  return FALSE;
}
