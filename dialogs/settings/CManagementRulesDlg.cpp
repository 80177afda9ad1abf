// The Management Rules window.
#include "dialogs/settings/CManagementRulesDlg.h"

#include <algorithm>
#include <functional>

#include "dialogs/settings/CFolderBrowseDlg.h"
#include "dialogs/settings/CRuleCreationDlg.h"
#include "dialogs/settings/RuleDescriptionLinks.h"
#include "engine/CConfigZB.h"
#include "platform/win/WinWindows.h"

namespace {

const int kTemplate = 143;
const int kTab = 1009;
const int kHelp = 1070;
const int kRunNow = 1071;
// Main Rules page.
const int kMainPage = 0;
const int kViewCombo = 1186;
const int kRuleList = 1022;
const int kNew = 1023;
const int kModify = 1024;
const int kRename = 1025;
const int kDelete = 1026;
const int kMoveUp = 1027;
const int kMoveDown = 1028;
const int kSuspend = 1029;
const int kDescription = 1030;
// Default Rules page.
const int kDefaultsPage = 1;
const int kInboxOn = 1031;
const int kInboxRead = 1032;
const int kInboxSpin = 1067;
const int kInboxUnit = 1033;
const int kInboxFolder = 1037;
const int kInboxBrowse = 1038;
const int kSentOn = 1039;
const int kSentSpin = 1004;
const int kSentUnit = 1043;
const int kSentFolder = 1045;
const int kSentBrowse = 1046;
// Archive Rules page.
const int kArchivePage = 2;
const int kForced = 1260;
const int kArchiveOff = 1047;
const int kArchiveMove = 149;
const int kArchiveCreate = 150;
const int kMoveSpin = 1052;
const int kArchiveFolder = 1053;
const int kArchiveBrowse = 1054;
const int kCreatePath = 1056;
const int kCreateBrowse = 1057;
// The same number as kSentSpin on the Default Rules page. The tab and page passed to BindControl
// and SetRange tell the two apart.
const int kCreateSpin = 1004;

const int kMaxAge = 1000;
const int kBrowseTemplate = 135;
// A window template; control 149, kArchiveMove, is a different thing with the same number.
const int kRenameTemplate = 149;

// Binds a page's controls that only follow their controlling control.
void BindDependants(CKLVDialog& dlg, std::initializer_list<int> ids, int nControllingId, int nPage) {
  for (int nId : ids) dlg.BindControl(BIND_PLACEHOLDER, nId, NULL, nControllingId, kTab, nPage);
}

CStringArray Strings(std::initializer_list<const char*> texts) {
  CStringArray strings;
  for (const char* text : texts) strings.Add(text);
  return strings;
}

// A rule's position, unless it is no position or already listed.
void AddPositionOnce(CDWordArray& positions, int nIndex) {
  // Takes the result of FindIndex as it is, where a negative value means not found. A rule can
  // come up twice in a deletion, once as selected and once as the mirror of another; listed twice,
  // its position would be removed twice and take a neighbouring rule along.
  if (nIndex < 0) return;
  for (INT_PTR j = 0; j < positions.GetSize(); ++j)
    if (int(positions[j]) == nIndex) return;
  positions.Add(DWORD(nIndex));
}

}  // namespace

// The window that OnHotSpotClick works on, since that callback is given no window of its own.
CManagementRulesDlg* CManagementRulesDlg::s_pCurrent = NULL;

// m_nBusy starts at 1, so that list and combo notifications are ignored until OnFillListCtrl has
// filled the list and sets it to 0. The event is manual-reset and starts unsignalled.
CManagementRulesDlg::CManagementRulesDlg(HWND hOwner)
    : CKLVDialog(kTemplate, NULL),
      m_pConfig(NULL),
      m_hOwner(hOwner),
      m_hRuleList(NULL),
      m_nBusy(1),
      m_nViewFilter(0),
      m_pDescription(NULL),
      m_pRunNowProgress(NULL),
      m_bRunNowRunning(0),
      m_hRunNowDone(::CreateEventA(NULL, TRUE, FALSE, NULL)) {
  s_pCurrent = this;
  InstallConditionEditors();
}

CManagementRulesDlg::~CManagementRulesDlg() {
  if (m_hRunNowDone) ::CloseHandle(m_hRunNowDone);
  // Cleared only while it still points here, because a window constructed later may have put
  // itself in this place.
  if (s_pCurrent == this) s_pCurrent = NULL;
}

CMapiSession* CManagementRulesDlg::Session() { return m_pConfig ? &m_pConfig->m_Session : NULL; }

// Binds the controls straight to the fields of the live configuration, so m_pConfig has to be set
// before this call. Texts that are bound by address are kept in members, because they must live as
// long as the window.
void CManagementRulesDlg::SetupControls() {
  CConfigZB& config = *m_pConfig;
  int nMaxAge = kMaxAge;
  BOOL bHoursOnly = FALSE;
  // A forced old-mail age becomes the upper limit of both default rules. With an amount of 48 and
  // type 0, both spins run from 1 to 48 and both units are put on index 0, hour(s); with another
  // type the limit still applies but the units are left as they are. Without the force the limit
  // is 1000.
  if (config.m_Admin.bForceOldMailDays) {
    nMaxAge = config.m_General.nDefaultOldAmount;
    if (config.m_General.nDefaultOldType == 0) {
      config.m_Rules.nDefaultInboxType = 0;
      config.m_Rules.nDefaultSentType = 0;
      bHoursOnly = TRUE;
    }
  }

  BindControl(BIND_BUTTON, kHelp, NULL);
  SetHelpButton(kHelp, "ZBHelp\\ZB-MR.htm", NULL);
  BindControl(BIND_BUTTON, kRunNow, NULL);
  AddTabControl(kTab);
  AddTabPage(kTab, "Main Rules", 144);
  AddTabPage(kTab, "Default Rules", 145);
  AddTabPage(kTab, "Archive Rules", 146);

  // Main Rules.
  BindControl(BIND_COMBO_INDEX, kViewCombo, &m_nViewFilter, 0, kTab, kMainPage);
  BindControl(BIND_LISTVIEW, kRuleList, NULL, 0, kTab, kMainPage);
  for (int nId : {kNew, kModify, kRename, kDelete, kMoveUp, kMoveDown})
    BindControl(BIND_BUTTON, nId, NULL, 0, kTab, kMainPage);
  BindControl(BIND_CHECK, kSuspend, &config.m_RuleList.m_bSuspended, 0, kTab, kMainPage);
  // Takes the address of m_pDescription. SetActivePage sets that pointer to NULL before a page
  // change and looks at it again afterwards.
  BindControl(BIND_HOTSPOTS, kDescription, &m_pDescription, 0, kTab, kMainPage);

  // Default Rules.
  m_strDefaultsText =
      "There are two types of Default Management Rules.  One type is used to specify how many days old a message has "
      "to be before it is moved out of your Inbox, and the other is used to specify how many days old a message has "
      "to be before it is moved out of your Sent Items.";
  m_strDefaultsNote =
      "Note:  Default Management Rules do not have criteria or conditions, they simple move all messages older than a "
      "specific date to a folder of your choosing.  They are designed to help move old messages that do not have Main "
      "Management Rules out of your Inbox and Sent Items.";
  // The folder names are shown from copies in the window, which BrowseMailFolder renews after a
  // choice.
  m_strInboxFolderText = config.m_Rules.DefaultInboxLocation.m_strName;
  m_strSentFolderText = config.m_Rules.DefaultSentLocation.m_strName;
  BindControl(BIND_STATIC, 1228, &m_strDefaultsText, 0, kTab, kDefaultsPage);
  BindControl(BIND_STATIC, 1110, &m_strDefaultsNote, 0, kTab, kDefaultsPage);
  const CStringArray units = Strings({"hour(s)", "day(s)"});
  BindControl(BIND_CHECK, kInboxOn, &config.m_Rules.bDefaultInbox, 0, kTab, kDefaultsPage);
  BindControl(BIND_COMBO_INDEX, kInboxRead, &config.m_Rules.nDefaultInboxRead, kInboxOn, kTab, kDefaultsPage);
  SetComboStrings(kInboxRead, Strings({"Move read", "Move unread", "Move read or unread"}), kTab, kDefaultsPage);
  BindDependants(*this, {1036, 1034, 1035}, kInboxOn, kDefaultsPage);
  BindControl(BIND_SPIN, kInboxSpin, &config.m_Rules.nDefaultInboxAmount, kInboxOn, kTab, kDefaultsPage);
  SetRange(kInboxSpin, 1, nMaxAge, kTab, kDefaultsPage);
  BindControl(BIND_COMBO_INDEX, kInboxUnit, &config.m_Rules.nDefaultInboxType, kInboxOn, kTab, kDefaultsPage,
              bHoursOnly);
  SetComboStrings(kInboxUnit, units, kTab, kDefaultsPage);
  BindControl(BIND_STATIC, kInboxFolder, &m_strInboxFolderText, kInboxOn, kTab, kDefaultsPage);
  BindControl(BIND_BUTTON, kInboxBrowse, NULL, kInboxOn, kTab, kDefaultsPage);
  BindControl(BIND_CHECK, kSentOn, &config.m_Rules.bDefaultSent, 0, kTab, kDefaultsPage);
  BindDependants(*this, {1041, 1042, 1044}, kSentOn, kDefaultsPage);
  BindControl(BIND_SPIN, kSentSpin, &config.m_Rules.nDefaultSentAmount, kSentOn, kTab, kDefaultsPage);
  SetRange(kSentSpin, 1, nMaxAge, kTab, kDefaultsPage);
  BindControl(BIND_COMBO_INDEX, kSentUnit, &config.m_Rules.nDefaultSentType, kSentOn, kTab, kDefaultsPage,
              bHoursOnly);
  SetComboStrings(kSentUnit, units, kTab, kDefaultsPage);
  BindControl(BIND_STATIC, kSentFolder, &m_strSentFolderText, kSentOn, kTab, kDefaultsPage);
  BindControl(BIND_BUTTON, kSentBrowse, NULL, kSentOn, kTab, kDefaultsPage);

  // Archive Rules.
  m_strArchiveText =
      "Archive Rules allow you to prevent having your mailbox or PST grow to an unmanageable size.  By moving messages "
      "after a certain period of time, you can make retrieval more easy and also have your messages automatically "
      "moved to a PST.  The options on this tab allow you to set a long term management solution for moving really "
      "old messages.";
  m_strArchiveFolderText = config.m_Rules.ArchiveMoveLocation.m_strName;
  BindControl(BIND_STATIC, 1109, &m_strArchiveText, 0, kTab, kArchivePage);
  BindControl(BIND_CHECK, kForced, &config.m_Admin.bForceArchive, 0, kTab, kArchivePage);
  // The archive radios below name kForced as their controlling control. Inverting makes them
  // available while it is unticked and not while it is ticked.
  SetInvertDependants(kForced, kTab, kArchivePage);
  const int kArchiveRadios[] = {kArchiveOff, kArchiveMove, kArchiveCreate};
  for (int i = 0; i < 3; ++i) {
    // The loop index is also the stored value: 0 for off, 1 for move and 2 for create.
    BindControl(BIND_RADIO, kArchiveRadios[i], &config.m_Rules.nArchiveType, kForced, kTab, kArchivePage);
    SetRadioValue(kArchiveRadios[i], i, kTab, kArchivePage);
  }
  // Numbers such as 1039 and 1042 also occur on the Default Rules page, so the page number must be
  // right for these to follow the archive radio.
  BindDependants(*this, {1240, 1051, 1039, 1172}, kArchiveMove, kArchivePage);
  BindControl(BIND_SPIN, kMoveSpin, &config.m_Rules.nArchiveMoveAmount, kArchiveMove, kTab, kArchivePage);
  SetRange(kMoveSpin, 1, kMaxAge, kTab, kArchivePage);
  BindControl(BIND_STATIC, kArchiveFolder, &m_strArchiveFolderText, kArchiveMove, kTab, kArchivePage);
  BindControl(BIND_BUTTON, kArchiveBrowse, NULL, kArchiveMove, kTab, kArchivePage);
  BindDependants(*this, {1055, 1042, 1035, 1040}, kArchiveCreate, kArchivePage);
  BindControl(BIND_TEXT, kCreatePath, &config.m_Rules.strArchiveCreatePath, kArchiveCreate, kTab, kArchivePage);
  // The path cannot be typed; it comes from the browse button that is tied to this edit below.
  SetReadOnly(kCreatePath, 1, kTab, kArchivePage);
  BindControl(BIND_BUTTON, kCreateBrowse, NULL, kArchiveCreate, kTab, kArchivePage);
  SetBrowseDirButton(kCreateBrowse, kCreatePath, kTab, kArchivePage);
  BindControl(BIND_SPIN, kCreateSpin, &config.m_Rules.nArchiveCreateAmount, kArchiveCreate, kTab, kArchivePage);
  SetRange(kCreateSpin, 1, kMaxAge, kTab, kArchivePage);

  // Anchors: the window's own controls and, through the pages' copies, the pages' controls.
  AddAnchor(kTab, 1, 1, 0, 0);
  AddAnchor(kRuleList, 1, 1, 0, 0);
  for (int nId : {1165, 1166, 1228, 1110, 1109, 1179, 1180, 1167, 1168, kInboxFolder, kSentFolder, kArchiveFolder,
                  kCreatePath, 1055, 1172})
    AddAnchor(nId, 1, 0, 0, 0);
  for (int nId : {kNew, kModify, kRename, kDelete, kMoveUp, kMoveDown, kInboxBrowse, kSentBrowse, kArchiveBrowse,
                  kCreateBrowse})
    AddAnchor(nId, 0, 0, 1, 0);
  AddAnchor(kSuspend, 0, 0, 0, 1);
  AddAnchor(1169, 0, 0, 0, 1);
  AddAnchor(kDescription, 1, 0, 0, 1);
  AddAnchor(IDOK, 0, 0, 1, 1);
  AddAnchor(kHelp, 0, 0, 0, 1);
  AddAnchor(kRunNow, 0, 0, 0, 1);
}

BOOL CManagementRulesDlg::OnInitDialog() {
  BOOL bResult = CKLVDialog::OnInitDialog();
  // Placed after the base class has set the window up. The opener hands over a bare window handle,
  // which is wrapped here, and without one there is no window to centre over.
  CenterOver(m_hOwner ? CWnd::FromHandle(m_hOwner) : NULL, m_pConfig && m_pConfig->m_General.bAlwaysOnTop);
  return bResult;
}

int CManagementRulesDlg::SetActivePage(int nTabId, int nPage) {
  // The page about to close takes its list and description list with it.
  if (nTabId == kTab) {
    // The ticks exist only in the list rows, so they are copied into the rules while the list is
    // still there.
    if (m_hRuleList && ::IsWindow(m_hRuleList)) StoreEnabledFlags();
    // With these cleared, the methods that test the handle or the description pointer do nothing
    // while another page is open, instead of using windows that are gone.
    m_hRuleList = NULL;
    m_RuleList.Bind(NULL);
    m_pDescription = NULL;
  }
  int nResult = CKLVDialog::SetActivePage(nTabId, nPage);
  // The links can be set up only after the base call, because the pointer was cleared above and is
  // filled again only when the Main Rules page is shown.
  if (nTabId == kTab && nPage == kMainPage && m_pDescription) {
    SetupDescriptionLinks(*m_pDescription, OnHotSpotClick);
    UpdateButtons();
  }
  return nResult;
}

// ---- The rule list ----------------------------------------------------------------------------

void CManagementRulesDlg::OnFillListCtrl(int nListId, CKLVListCtrl* pList) {
  if (nListId != kRuleList) return;
  m_RuleList.Bind(pList->GetListCtrl());
  m_RuleList.SetNameColumn(TRUE, LIST_TEXT);
  m_RuleList.SetCheckBoxes(TRUE);
  m_RuleList.SetSingleSelect(FALSE);
  // Has to be set before the refresh, since FillRuleList returns at once without a list handle.
  // Notifications are let through only after the list is filled.
  m_hRuleList = pList->GetSafeHwnd();
  RefreshRuleList();
  m_nBusy = 0;
}

// The combo and the list are renewed together, because a change to a rule can alter the counts in
// the combo as well as the rows.
void CManagementRulesDlg::RefreshRuleList() {
  RefreshViewCombo();
  FillRuleList();
}

void CManagementRulesDlg::RefreshViewCombo() {
  CWnd* pCombo = FindDlgItem(kViewCombo);
  if (!pCombo) return;
  // A counter and not a flag, so that nested refreshes do not let notifications through too early.
  ++m_nBusy;
  // The selection is read before the combo is emptied. A combo without one, as on the first fill,
  // takes the current filter.
  int nSelected = int(pCombo->SendMessage(CB_GETCURSEL));
  if (nSelected < 0) nSelected = m_nViewFilter;
  // The index is the rule's status and also the position of its view in the combo. Rules with
  // statuses 0, 0, 1 and 3 give "received (2 rules)", "sent (1 rules)", "incomplete (0 rules)" and
  // "expired (1 rules)".
  int counts[4] = {0, 0, 0, 0};
  for (int i = 0; i < m_pConfig->m_RuleList.GetCount(); ++i) {
    int nStatus = m_pConfig->m_RuleList.GetRule(i)->GetStatus();
    if (nStatus >= 0 && nStatus < 4) ++counts[nStatus];
  }
  pCombo->SendMessage(CB_RESETCONTENT);
  const char* const kViews[] = {"received (%d rules)", "sent (%d rules)", "incomplete (%d rules)",
                                "expired (%d rules)"};
  for (int i = 0; i < 4; ++i) {
    CString entry;
    entry.Format(kViews[i], counts[i]);
    pCombo->SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(static_cast<LPCTSTR>(entry)));
  }
  pCombo->SendMessage(CB_SETCURSEL, WPARAM(nSelected));
  --m_nBusy;
}

void CManagementRulesDlg::FillRuleList() {
  if (!m_hRuleList || !::IsWindow(m_hRuleList)) return;
  // Without this, adding a row could reach OnListItemChanged, which stores the ticks of the rows.
  // The new row is not ticked yet, so an enabled rule would be switched off before CheckItem reads
  // its flag.
  ++m_nBusy;
  m_RuleList.SetCheckBoxes(TRUE);
  m_RuleList.DeleteAllItems();
  CRuleList& rules = m_pConfig->m_RuleList;
  for (int i = 0; i < rules.GetCount(); ++i) {
    CKLVRule* pRule = rules.GetRule(i);
    // The target folder is opened before the status is asked for, and also for rules that the
    // current view leaves out.
    if (!pRule->m_TargetFolder.IsOpen()) m_pConfig->OpenFolder(&pRule->m_TargetFolder, FALSE, 0);
    if (pRule->GetStatus() != m_nViewFilter) continue;
    CString name = pRule->m_strDescription;
    if (name.IsEmpty() || name == "unknown") name = pRule->GetDisplayName();
    CListRow row(1);
    row.SetCellText(0, name);
    // The row carries a pointer to the rule in the configuration. Whatever removes or moves rules
    // therefore has to rebuild the rows before they are used again.
    m_RuleList.AddRow(-1, row, pRule, -1, FALSE);
    m_RuleList.CheckItem(m_RuleList.GetItemCount() - 1, pRule->m_bEnabled);
  }
  --m_nBusy;
  // Comes last, because emptying the list also dropped the selection that the buttons depend on.
  UpdateButtons();
}

// The pointers lead into the live rule list and are good only until rules are added, removed or
// moved. Without a list window the result is empty.
void CManagementRulesDlg::GetSelectedRules(CPtrArray& rules) {
  rules.RemoveAll();
  if (m_hRuleList && ::IsWindow(m_hRuleList)) m_RuleList.GetSelectedData(rules, TRUE);
}

BOOL CManagementRulesDlg::GetSelectedRules(CPtrArray& rules, const CString& noneSelected) {
  GetSelectedRules(rules);
  if (rules.GetSize() > 0) return TRUE;
  m_Status.SetText(noneSelected);
  m_Status.ShowError();
  return FALSE;
}

void CManagementRulesDlg::EnableItem(int nId, BOOL bEnable) {
  if (CWnd* pItem = FindDlgItem(nId)) pItem->EnableWindow(bEnable);
}

void CManagementRulesDlg::SetItemText(int nId, const CString& text) {
  if (CWnd* pItem = FindDlgItem(nId)) pItem->SetWindowText(text);
}

// Several selected rules can only be deleted, and with none selected all five buttons are off. For
// one rule the position decides about moving: of three rules, position 0 can only go down,
// position 2 only up and position 1 both ways.
void CManagementRulesDlg::UpdateButtons() {
  CPtrArray selected;
  GetSelectedRules(selected);
  if (selected.GetSize() > 1) {
    EnableItem(kDelete, TRUE);
    for (int nId : {kModify, kRename, kMoveUp, kMoveDown}) EnableItem(nId, FALSE);
    return;
  }
  const BOOL bOne = selected.GetSize() == 1;
  for (int nId : {kModify, kRename, kDelete}) EnableItem(nId, bOne);
  // The position in the whole rule list, not the row in the current view. With no single selection
  // it is -1, which fails both tests below.
  const int nIndex = bOne ? m_pConfig->m_RuleList.FindIndex(static_cast<CKLVRule*>(selected[0])) : -1;
  EnableItem(kMoveUp, nIndex > 0);
  EnableItem(kMoveDown, nIndex >= 0 && nIndex < m_pConfig->m_RuleList.GetCount() - 1);
}

void CManagementRulesDlg::OnListItemChanged(int nListId, CKLVListCtrl*, void* pItemData) {
  // Changes made while the window itself fills the list are not the user's and are ignored.
  if (nListId != kRuleList || m_nBusy) return;
  UpdateButtons();
  if (pItemData) {
    ShowRuleDescription(static_cast<CKLVRule*>(pItemData));
    // Stored after each change, so that the enabled flags are up to date before the list is next
    // rebuilt from them.
    StoreEnabledFlags();
  }
}

void CManagementRulesDlg::OnSaveListCtrl(int nListId, CKLVListCtrl*) {
  if (nListId == kRuleList) StoreEnabledFlags();
}

void CManagementRulesDlg::ShowRuleDescription(CKLVRule* pRule) {
  // The leading colons reach the free function of the same name; without them the lookup would
  // stop at this method.
  if (m_pDescription && pRule) ::ShowRuleDescription(*pRule, *m_pDescription);
}

// Writes the flags of the rows in the list only. Rules outside the current view have no row and
// keep theirs.
void CManagementRulesDlg::StoreEnabledFlags() {
  if (!m_hRuleList || !::IsWindow(m_hRuleList)) return;
  for (int i = 0; i < m_RuleList.GetItemCount(); ++i)
    if (CKLVRule* pRule = static_cast<CKLVRule*>(m_RuleList.GetItemData(i))) pRule->m_bEnabled = m_RuleList.GetCheck(i);
}

int CManagementRulesDlg::OnComboSelChange(int nId, int nIndex) {
  if (nId != kViewCombo || m_nBusy) return 0;
  // Set before the refresh, which picks the rows by this filter.
  m_nViewFilter = nIndex;
  RefreshRuleList();
  return 0;
}

int CManagementRulesDlg::OnHotSpotClick(int, DWORD_PTR dwItemData) {
  // Does nothing when no window is registered. The item data passes through unchanged to the
  // function that edits the clicked line.
  if (CManagementRulesDlg* pThis = s_pCurrent) ConfigureDescriptionLine(pThis, dwItemData, pThis->Session());
  return 0;
}

void CManagementRulesDlg::SelectRule(CKLVRule* pRule) {
  if (!m_hRuleList || !::IsWindow(m_hRuleList)) return;
  const int nItem = m_RuleList.FindItemByData(pRule);
  // A rule that the current view leaves out has no row, so the selection stays as it is. This
  // happens, for example, when a new rule is incomplete and the received view is open.
  if (nItem < 0) return;
  m_RuleList.SelectItem(nItem);
  ::SendMessageA(m_hRuleList, LVM_ENSUREVISIBLE, WPARAM(nItem), FALSE);
}

// ---- Buttons ----------------------------------------------------------------------------------------

void CManagementRulesDlg::OnButton(int nId) {
  switch (nId) {
    case kNew: NewRule(); break;
    case kModify: ModifyRule(); break;
    case kRename: RenameRule(); break;
    case kDelete: DeleteRules(); break;
    case kMoveUp: MoveSelectedRuleUp(); break;
    case kMoveDown: MoveSelectedRuleDown(); break;
    case kInboxBrowse:
      BrowseMailFolder(&m_pConfig->m_Rules.DefaultInboxLocation, &m_strInboxFolderText, kInboxFolder, FALSE);
      break;
    case kSentBrowse:
      BrowseMailFolder(&m_pConfig->m_Rules.DefaultSentLocation, &m_strSentFolderText, kSentFolder, FALSE);
      break;
    case kArchiveBrowse:
      // TRUE opens the folder window in its archive form, with whole stores selectable and PST
      // mode on.
      BrowseMailFolder(&m_pConfig->m_Rules.ArchiveMoveLocation, &m_strArchiveFolderText, kArchiveFolder, TRUE);
      break;
    case kRunNow: RunNow(); break;
    // Buttons without a case here, such as kHelp and kCreateBrowse, are left to the framework,
    // where SetupControls registered what they do.
    default: CKLVDialog::OnButton(nId); break;
  }
}

// The rule is put together in a local object and enters the list by way of its text form, so the
// list owns a separate rule and the local one can end with this method. Cancel returns before
// anything has been added.
void CManagementRulesDlg::NewRule() {
  CRuleList& rules = m_pConfig->m_RuleList;
  CKLVRule rule;
  rule.InitConditions();
  // The ID is settled against the list before the rule window opens and is part of the rule from
  // then on.
  rules.MakeIDUnique(rule);
  rule.m_TargetFolder.CopyIdentity(m_pConfig->m_General.DefaultLocFolder);
  m_pConfig->OpenFolder(&rule.m_TargetFolder, FALSE, 0);

  CRuleCreationDlg dlg(this);
  dlg.SetupControls(m_pConfig, &rule);
  // Switches one condition on in advance, number 1 when the sent view is open and number 0 in
  // every other view. It is set on the window's working copy, so it must follow SetupControls.
  if (CKLVRuleCondition* pPeople = dlg.m_WorkingRule.FindCondition(m_nViewFilter == 1 ? 1 : 0))
    pPeople->m_bInUse = TRUE;
  if (dlg.DoModal() != IDOK) return;

  CString text;
  rule.ToString(text);
  CKLVRule* pAdded = rules.AddRuleFromString(Session(), rule.m_strOwner, text);
  if (!pAdded) {
    m_Status.SetText(rules.m_Status.GetText());
    m_Status.ShowError();
    return;
  }
  // The position is kept because it stays right when a mirror rule is appended behind the new
  // rule, while a pointer may not. With four rules before, the new one is at 4 and a mirror would
  // come at 5.
  const int nAdded = rules.GetCount() - 1;
  m_pConfig->m_Status.SetOwner(this);
  CKLVRule* pMirror = m_pConfig->PromptCreateReverseRule(rules.GetRule(nAdded));
  // Appending the mirror may have moved the rules in memory.
  pAdded = rules.GetRule(nAdded);
  m_pConfig->OpenFolder(&pAdded->m_TargetFolder, FALSE, 0);
  if (pMirror) m_pConfig->OpenFolder(&pMirror->m_TargetFolder, FALSE, 0);
  // The rows still point at the rules as they were before the additions, so the list is rebuilt
  // before the new rule is looked up in it.
  RefreshRuleList();
  Save();
  SelectRule(rules.GetRule(nAdded));
}

void CManagementRulesDlg::ModifyRule() {
  CPtrArray selected;
  if (!GetSelectedRules(selected, "You must select the rule you want to modify first.")) return;
  // Works on the first selected rule; UpdateButtons offers Modify only while exactly one is
  // selected.
  CKLVRule* pRule = static_cast<CKLVRule*>(selected[0]);
  CRuleCreationDlg dlg(this);
  dlg.SetupControls(m_pConfig, pRule);
  if (dlg.DoModal() != IDOK) return;
  if (pRule->m_bExpired) {
    // Changed, the rule counts as used: its expiry date starts again.
    m_pConfig->NoteRuleUsed(pRule->m_strID);
    CMapStringToString dates;
    // The expired mark goes only when the new dates could be recorded. Otherwise the user is
    // warned and the rule stays expired.
    if (m_pConfig->UpdateRuleExpireInfo(dates)) {
      pRule->m_bExpired = FALSE;
      RefreshRuleList();
    } else {
      m_Status.SetText(m_pConfig->m_Status.GetText());
      m_Status.ShowWarning(FALSE);
    }
  }
  Save();
  // View 2 lists the incomplete rules. A rule that has just been completed no longer belongs
  // there, so the list is rebuilt; otherwise renewing the description is enough.
  if (m_nViewFilter == 2 && !pRule->IsIncomplete())
    RefreshRuleList();
  else
    ShowRuleDescription(pRule);
}

void CManagementRulesDlg::RenameRule() {
  CPtrArray selected;
  if (!GetSelectedRules(selected, "You must select the rules you want to rename first.")) return;
  CKLVRule* pFirst = static_cast<CKLVRule*>(selected[0]);
  CString name = pFirst->m_strDescription;
  // The same fallback as in FillRuleList, so the edit starts with the name shown in the list.
  if (name.IsEmpty() || name == "unknown") name = pFirst->GetDisplayName();
  CKLVDialog dlg(kRenameTemplate, this);
  dlg.m_Caption = "Rename";
  dlg.BindControl(BIND_STATIC, 1065, NULL);
  dlg.SetControlText(1065, "Name:");
  dlg.BindControl(BIND_TEXT, 1066, &name);
  if (dlg.DoModal() != IDOK) return;
  // The one name goes to every selected rule. The row text is changed in place, which spares a
  // rebuild and keeps the selection.
  for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
    CKLVRule* pRule = static_cast<CKLVRule*>(selected[i]);
    pRule->m_strDescription = name;
    const int nItem = m_RuleList.FindItemByData(pRule);
    if (nItem >= 0) m_RuleList.SetItemText(nItem, 0, name);
  }
  Save();
}

void CManagementRulesDlg::DeleteRules() {
  CPtrArray selected;
  GetSelectedRules(selected);
  if (selected.GetSize() == 0) return;
  if (!AskDeleteSelected(selected.GetSize(), "rule", "rules")) return;

  CRuleList& rules = m_pConfig->m_RuleList;
  // Positions are collected first and nothing is removed until all questions have been answered,
  // because a removal can shift the rules that the selected pointers refer to.
  CDWordArray positions;
  m_pConfig->m_Status.SetOwner(this);
  for (INT_PTR i = 0; i < selected.GetSize(); ++i) {
    CKLVRule* pRule = static_cast<CKLVRule*>(selected[i]);
    AddPositionOnce(positions, rules.FindIndex(pRule));
    CKLVRule* pMirror = NULL;
    // Gives back the mirror rule when that one is to go too, and leaves pMirror NULL otherwise.
    m_pConfig->PromptDeleteReverseRule(pRule, &pMirror);
    if (pMirror) AddPositionOnce(positions, rules.FindIndex(pMirror));
  }
  // Highest position first, so that removals do not shift the positions still to go.
  std::sort(positions.GetData(), positions.GetData() + positions.GetSize(), std::greater<DWORD>());
  // The rows point at the rules: they go before the rules do.
  m_RuleList.DeleteAllItems();
  // With positions 1 and 3 the rule at 3 goes first and 1 is still right afterwards. The other way
  // round, the rule from 3 would have slid to 2 and its neighbour would be removed.
  for (INT_PTR i = 0; i < positions.GetSize(); ++i) rules.RemoveRule(rules.GetRule(int(positions[i])), NULL);
  // The lines shown may belong to a rule that has just been removed.
  if (m_pDescription) m_pDescription->ResetContent();
  RefreshRuleList();
}

void CManagementRulesDlg::MoveSelectedRuleUp() { MoveSelectedRule(-1); }

void CManagementRulesDlg::MoveSelectedRuleDown() { MoveSelectedRule(1); }

// Moves the first selected rule by one step; only the sign of nStep counts.
void CManagementRulesDlg::MoveSelectedRule(int nStep) {
  CPtrArray selected;
  GetSelectedRules(selected);
  if (selected.GetSize() == 0) return;
  CKLVRule* pRule = static_cast<CKLVRule*>(selected[0]);
  CKLVRule* pMoved = NULL;
  if (nStep < 0)
    m_pConfig->m_RuleList.MoveRuleUp(pRule, Session(), &pMoved);
  else
    m_pConfig->m_RuleList.MoveRuleDown(pRule, Session(), &pMoved);
  RefreshRuleList();
  // The move may leave the rule at another address, which comes back in pMoved. When none comes
  // back, the old pointer is used for the selection.
  SelectRule(pMoved ? pMoved : pRule);
}

// pFolder is a folder of the live configuration and the window works on it directly. Its name is
// read back after the window closes, however it was closed, so an unchanged folder simply shows
// the same name again.
void CManagementRulesDlg::BrowseMailFolder(CMapiFolder* pFolder, CString* pText, int nTextId, BOOL bArchive) {
  CFolderBrowseDlg dlg(kBrowseTemplate, this);
  dlg.m_bShowDeletedItems = 1;
  if (bArchive) {
    dlg.m_bStoresSelectable = 1;
    dlg.m_bPstMode = 1;
  }
  dlg.SetupSingleSelect(Session(), pFolder);
  dlg.DoModal();
  *pText = pFolder->m_strName;
  // Both copies of the name have to change: the bound string, for the next time the page is shown,
  // and the control now on screen.
  SetItemText(nTextId, *pText);
}

// ---- Saving and closing ------------------------------------------------------------------------

BOOL CManagementRulesDlg::Save() {
  if (m_pConfig->WriteAll()) return TRUE;
  m_Status.SetText(m_pConfig->m_Status.GetText());
  m_Status.ShowError();
  return FALSE;
}

BOOL CManagementRulesDlg::OnApply() {
  // The ticks are not bound to a variable and need this step of their own; UpdateBoundData then
  // brings in the bound controls. Both must come before Save, which writes what the configuration
  // holds at that moment.
  StoreEnabledFlags();
  UpdateBoundData(FALSE);
  Save();
  return TRUE;
}

void CManagementRulesDlg::OnCancel() {
  // A run still going on is stopped before the base class closes the window.
  StopRunNow();
  CKLVDialog::OnCancel();
}

void CManagementRulesDlg::OnClosing() {
  // Stores and writes in the same order as OnApply, because the window edits the live
  // configuration and some actions, such as deleting or moving rules, do not save by themselves.
  StoreEnabledFlags();
  UpdateBoundData(FALSE);
  Save();
}
