// The editors of conditions and actions: Configure picks the one of the entry's editor kind,
// a small modal dialog of the dialog framework bound to the entry's members, the address
// book's "Select Recipients", or one of the framework's folder and file pickers.
#include "corelib/CFileSystem.h"
#include "corelib/CMapiFolder.h"
#include "corelib/CMapiSession.h"
#include "corelib/StringUtils.h"
#include "dialogs/framework/CKLVDialog.h"
#include "rules/CKLVRuleAction.h"
#include "rules/CKLVRuleCondition.h"

namespace {

// Shortens the position names, so the editors below can write R::EDIT and the like.
typedef CConditionEditorResources R;

// Shared by all editors of conditions and actions. The numbers are looked up each time a dialog is
// built, so a replaced set takes effect with the next dialog opened.
CConditionEditorResources g_editorResources = CConditionEditorResources::Standard();
// While this is NULL, EditPeople uses the session's address book; while the next one is NULL,
// EditFileTypes shows a plain list of values.
ConditionPeoplePicker g_pfnPeoplePicker = NULL;
ConditionFileTypesEditor g_pfnFileTypesEditor = NULL;

// In seconds, as CTimeSpan takes it: 30 * 24 * 60 * 60 = 2592000.
const LONG kThirtyDays = 2592000;

int Id(R::Position position) { return int(g_editorResources.Get(position)); }

// Puts the value in place of every "%" of the pattern: "&Specify the % to set:" with "category"
// gives "&Specify the category to set:".
CString ReplacePercent(const char* pattern, const CString& value) {
  CString text = pattern;
  text.Replace("%", value);
  return text;
}

UINT Template(R::Position position) { return UINT(Id(position)); }

// Only OK counts as accepted; Cancel, closing the window and a dialog that could not be created
// all give FALSE.
BOOL Accepted(CKLVDialog& dialog) { return dialog.DoModal() == IDOK; }

// The list of values with its Add button (the small Add dialog) and Remove button.
void BindValueList(CKLVDialog& dialog, CStringArray* values) {
  // The dialog is given the address of the caller's array, so the array must live until the dialog
  // has ended.
  dialog.BindControl(BIND_LISTBOX, Id(R::LIST_BOX), values);
  dialog.BindControl(BIND_BUTTON, Id(R::ADD_BUTTON), NULL);
  dialog.SetAddStringButton(Id(R::ADD_BUTTON), Id(R::ADD_VALUE_TEMPLATE), Id(R::EDIT), Id(R::LIST_BOX));
  dialog.BindControl(BIND_BUTTON, Id(R::REMOVE_BUTTON), NULL);
  dialog.SetRemoveStringsButton(Id(R::REMOVE_BUTTON), Id(R::LIST_BOX));
}

}  // namespace

// Copies the whole set, so the caller may discard its own afterwards. NULL leaves the current set
// in force.
void CKLVRuleCondition::SetEditorResources(const CConditionEditorResources* resources) {
  if (resources != NULL) g_editorResources = *resources;
}

void CKLVRuleCondition::SetPeoplePicker(ConditionPeoplePicker picker) { g_pfnPeoplePicker = picker; }

void CKLVRuleCondition::SetFileTypesEditor(ConditionFileTypesEditor editor) { g_pfnFileTypesEditor = editor; }

// Finds the table entry of m_nEditorKind and calls its editor through a member pointer. TRUE does
// not prove a change: EditFile, EditDate, EditDays and EditDateSpan also return it after a cancel.
BOOL CKLVRuleCondition::Configure(CMapiSession* session) {
  const SEditorKind* kind = KindEntry(m_nEditorKind);
  // A kind without a table entry and an entry without an editor both end in the error below.
  if (kind != NULL && kind->pfnEdit != NULL) return (this->*kind->pfnEdit)(session);
  CString text;
  text.Format("Could not configure, this type of item is unknown.  Type: %d", int(m_nEditorKind));
  m_Status.SetText(text);
  m_Status.ShowError();
  return FALSE;
}

// With nothing to ask the user, configuring succeeds at once.
BOOL CKLVRuleCondition::EditNothing(CMapiSession*) { return TRUE; }

BOOL CKLVRuleCondition::EditFileFolder(CMapiSession*) { return ConfigureFolder(); }

// Raises only the first letter, so "file name" becomes "File name"; an empty hot spot stays empty.
CString CKLVRuleCondition::GetCapitalisedHotSpot() {
  CString hot = GetHotSpotText();
  return hot.Left(1).MakeUpper() + hot.Mid(1);
}

// Actions share these editors with conditions, and the run-time class decides the wording: an
// action sets a value, while a condition looks for one.
CString CKLVRuleCondition::GetChoiceLabel() {
  return ReplacePercent(IsKindOf(RUNTIME_CLASS(CKLVRuleAction)) ? "&Specify the % to set:"
                                                                 : "&Specify the % to look for:",
                        GetHotSpotText());
}

// The addresses are collected first, whichever window follows. An installed picker is called
// before the session is checked, so it must cope with a NULL session itself; only the address book
// route refuses one.
BOOL CKLVRuleCondition::EditPeople(CMapiSession* session) {
  CollectAddresses(session);
  if (g_pfnPeoplePicker != NULL) return g_pfnPeoplePicker(m_pParentWindow, session, &m_People, this);
  const HWND parent = m_pParentWindow != NULL ? m_pParentWindow->GetSafeHwnd() : NULL;
  if (session == NULL) {
    m_Status.SetText("An attempt was made to choose people without a valid mail session.");
    m_Status.ShowError();
    return FALSE;
  }
  if (!session->OpenAddressBook(ULONG_PTR(parent))) {
    m_Status.SetText(session->GetStatusText());
    m_Status.ShowError();
    return FALSE;
  }
  // The people list works on the session's address book interface only while the selection window
  // is up. Detach must follow on every outcome, so keep any new return below it.
  m_People.Attach(session->m_AddressBook.GetInterface());
  BOOL cancelled = FALSE;
  const BOOL chosen = m_People.SelectRecipients(parent, &cancelled, FALSE, NULL, FALSE, "");
  m_People.Detach();
  return chosen;
}

BOOL CKLVRuleCondition::EditSize(CMapiSession*) {
  CKLVDialog dialog(Template(R::SIZE_TEMPLATE), m_pParentWindow);
  dialog.m_Caption = "Size Range";
  // The controls work on int copies, which go back into the members only after OK, so a cancel
  // leaves the size range as it was.
  int maximum = int(m_nSizeMaximum), minimum = int(m_nSizeMinimum), unit = int(m_nSizeUnit);
  dialog.BindControl(BIND_SPIN, Id(R::MAXIMUM_SPIN), &maximum);
  dialog.SetRange(Id(R::MAXIMUM_SPIN), 1, 32000);
  dialog.BindControl(BIND_SPIN, Id(R::MINIMUM_SPIN), &minimum);
  dialog.SetRange(Id(R::MINIMUM_SPIN), 0, 32000);
  // Both radio buttons share one variable, each with its own value: kilobytes stores 0 and
  // megabytes stores 1, which is what m_nSizeUnit then holds.
  dialog.BindControl(BIND_RADIO, Id(R::KILOBYTES_RADIO), &unit);
  dialog.SetRadioValue(Id(R::KILOBYTES_RADIO), 0);
  dialog.BindControl(BIND_RADIO, Id(R::MEGABYTES_RADIO), &unit);
  dialog.SetRadioValue(Id(R::MEGABYTES_RADIO), 1);
  if (!Accepted(dialog)) return FALSE;
  m_nSizeMaximum = maximum;
  m_nSizeMinimum = minimum;
  m_nSizeUnit = unit;
  return TRUE;
}

BOOL CKLVRuleCondition::EditWords(CMapiSession*) {
  CKLVDialog dialog(Template(R::WORDS_TEMPLATE), m_pParentWindow);
  // The message part is the text between the first two "$" of the description.
  CStringArray pieces;
  // A description such as "with $subject$ containing" splits into three pieces, and pieces[1],
  // "subject", goes into the label. With fewer than two pieces the hot spot text stands in.
  SplitString(m_strDescription, "$", pieces);
  CString label = ReplacePercent("This &string must appear in the '%':",
                                 pieces.GetSize() >= 2 ? pieces[1] : GetHotSpotText());
  dialog.BindControl(BIND_STATIC, Id(R::LABEL), &label);
  // The members themselves are bound here, not copies as in EditSize, so nothing is left to assign
  // after Accepted.
  dialog.BindControl(BIND_TEXT, Id(R::EDIT), &m_strWords);
  dialog.BindControl(BIND_CHECK, Id(R::EXACT_MATCH_CHECK), &m_bExactMatch);
  dialog.BindControl(BIND_CHECK, Id(R::MATCH_CASE_CHECK), &m_bMatchCase);
  return Accepted(dialog);
}

BOOL CKLVRuleCondition::EditValueList(CMapiSession*) {
  // One editor serves two kinds. The flag picks the template and also decides whether the two
  // check boxes are bound, so the two choices must stay in step.
  const BOOL withOptions = m_nEditorKind == kOptionsValueList;
  CKLVDialog dialog(Template(withOptions ? R::OPTIONS_LIST_TEMPLATE : R::VALUE_LIST_TEMPLATE), m_pParentWindow);
  dialog.m_Caption = GetCapitalisedHotSpot();
  BindValueList(dialog, &m_SelectedValues);
  if (withOptions) {
    dialog.BindControl(BIND_CHECK, Id(R::EXACT_MATCH_CHECK), &m_bExactMatch);
    dialog.BindControl(BIND_CHECK, Id(R::MATCH_CASE_CHECK), &m_bMatchCase);
  }
  return Accepted(dialog);
}

BOOL CKLVRuleCondition::EditChoice(CMapiSession*) {
  CKLVDialog dialog(Template(R::CHOICE_TEMPLATE), m_pParentWindow);
  dialog.m_Caption = GetCapitalisedHotSpot();
  CString label = GetChoiceLabel();
  // The stored text takes precedence over the stored index. With the list "Low", "Normal", "High",
  // the text "High" and m_nChoice 0, the list opens at 2. Of equal entries the first is taken, and
  // m_nChoice serves only when no entry matches.
  int chosen = int(m_nChoice);
  for (INT_PTR i = 0; i < m_ChoiceList.GetSize(); ++i)
    if (m_ChoiceList[i] == m_strWords) {
      chosen = int(i);
      break;
    }
  dialog.BindControl(BIND_STATIC, Id(R::LABEL), &label);
  dialog.BindControl(BIND_COMBO_INDEX, Id(R::COMBO_BOX), &chosen);
  dialog.SetComboStrings(Id(R::COMBO_BOX), m_ChoiceList);
  if (!Accepted(dialog)) return FALSE;
  // A list left without a selection chooses nothing.
  if (chosen < 0 || chosen >= m_ChoiceList.GetSize()) return FALSE;
  // Text and index are written together, so they name the same entry the next time the editor
  // opens.
  m_strWords = m_ChoiceList[chosen];
  m_nChoice = chosen;
  return TRUE;
}

BOOL CKLVRuleCondition::EditFlag(CMapiSession*) {
  CKLVDialog dialog(Template(R::FLAG_TEMPLATE), m_pParentWindow);
  dialog.m_Caption = GetCapitalisedHotSpot();
  CString label = GetChoiceLabel();
  // "Follow up" is only a proposal for an empty flag; it reaches m_strWords when the user accepts.
  CString text = m_strWords.IsEmpty() ? CString("Follow up") : m_strWords;
  dialog.BindControl(BIND_STATIC, Id(R::LABEL), &label);
  // Bound by text rather than by index as in EditChoice, and the result is stored without looking
  // it up in m_ChoiceList.
  dialog.BindControl(BIND_COMBO_TEXT, Id(R::COMBO_BOX), &text);
  dialog.SetComboStrings(Id(R::COMBO_BOX), m_ChoiceList);
  if (!Accepted(dialog)) return FALSE;
  m_strWords = text;
  return TRUE;
}

BOOL CKLVRuleCondition::EditText(CMapiSession*) {
  CKLVDialog dialog(Template(R::TEXT_TEMPLATE), m_pParentWindow);
  dialog.m_Caption = GetCapitalisedHotSpot();
  CString label = ReplacePercent("&Specify the '%' to set", GetHotSpotText());
  dialog.BindControl(BIND_STATIC, Id(R::LABEL), &label);
  dialog.BindControl(BIND_TEXT, Id(R::EDIT), &m_strWords);
  return Accepted(dialog);
}

BOOL CKLVRuleCondition::EditMailFolder(CMapiSession* session) {
  if (session == NULL) {
    m_Status.SetText("An attempt was made to choose a mail folder without a valid mail session.");
    return FALSE;
  }
  // Stores and folders are loaded only when the session has none yet, and the folders only after
  // the stores were enumerated. Either failure ends the edit with the session's own status text.
  if (session->GetStoreCount() == 0 && (!session->EnumStores() || !session->LoadAllFolders(FALSE))) {
    m_Status.SetText(session->GetStatusText());
    return FALSE;
  }
  CControlBinding picker;
  picker.m_pSession = session;
  // The picker starts at the folder already chosen, else at the default inbox; without either, the
  // shadow stays empty.
  CMapiFolder* start = m_pMailFolder != NULL ? m_pMailFolder : session->GetDefaultInbox();
  if (start != NULL) picker.m_FolderShadow.Copy(start->m_EntryID);
  // This dialog is never run. It only lends its parent window and its picker method, so it needs
  // no template and passes 0.
  CKLVDialog owner(0, m_pParentWindow);
  owner.ChooseMailFolder(&picker, "Mail Folder");
  // The shadow carries the entry ID both in and out, and the session turns it back into one of its
  // folders.
  m_pMailFolder = session->FindFolderByEntryID(picker.m_FolderShadow);
  return TRUE;
}

BOOL CKLVRuleCondition::ConfigureFolder() {
  CControlBinding picker;
  // The shadow holds the starting directory on the way in and the result on the way out.
  picker.m_TextShadow = m_strWords;
  CKLVDialog owner(0, m_pParentWindow);
  owner.BrowseForDirectory(&picker, "File Folder");
  m_strWords = picker.m_TextShadow;
  return TRUE;
}

BOOL CKLVRuleCondition::EditFile(CMapiSession*) {
  CFileSystem files;
  CString chosen = m_strWords;
  BOOL cancelled = FALSE;
  // FALSE from the chooser is a failure and is reported. A cancel is told apart by its own flag:
  // it keeps the old file name and still returns TRUE.
  if (!files.ChooseFileInFolder(chosen, m_strExtraText, m_ExtraList, cancelled, UINT(Id(R::FILE_TEMPLATE)),
                                UINT(Id(R::LIST_BOX)), m_pParentWindow)) {
    m_Status.SetText(files.GetStatusText());
    return FALSE;
  }
  if (!cancelled) m_strWords = chosen;
  return TRUE;
}

BOOL CKLVRuleCondition::EditFileTypes(CMapiSession*) {
  // The installed window and the list below edit the same array, m_SelectedValues.
  if (g_pfnFileTypesEditor != NULL) return g_pfnFileTypesEditor(m_pParentWindow, &m_SelectedValues);
  // Until a file types window is installed: the chosen extensions as a list of values, without
  // an owner window.
  CKLVDialog dialog(Template(R::VALUE_LIST_TEMPLATE), NULL);
  dialog.m_Caption = "File Types";
  BindValueList(dialog, &m_SelectedValues);
  return Accepted(dialog);
}

BOOL CKLVRuleCondition::EditDate(CMapiSession*) {
  // Asked before the dialog, because the answer decides both the proposed date and what a cancel
  // does.
  const BOOL wasComplete = IsComplete();
  CTime date = wasComplete ? m_Date : CTime::GetCurrentTime() - CTimeSpan(kThirtyDays);
  CKLVDialog dialog(Template(R::DATE_TEMPLATE), m_pParentWindow);
  dialog.BindControl(BIND_DATETIME, Id(R::DATE_CONTROL), &date);
  // A cancel keeps the date of a complete condition. An incomplete one gets the fixed date of
  // 1979, not the proposed date of thirty days ago.
  if (Accepted(dialog)) m_Date = date;
  else if (!wasComplete) m_Date = CTime(1979, 1, 1, 1, 1, 1);
  return TRUE;
}

BOOL CKLVRuleCondition::EditDays(CMapiSession*) {
  CKLVDialog dialog(Template(R::DAYS_TEMPLATE), m_pParentWindow);
  int number = int(m_nNumber);
  dialog.BindControl(BIND_NUMBER, Id(R::EDIT), &number);
  // The number is copied back only after OK, so a cancel keeps the old count.
  if (Accepted(dialog)) m_nNumber = number;
  return TRUE;
}

BOOL CKLVRuleCondition::EditDateSpan(CMapiSession*) {
  const BOOL wasComplete = IsComplete();
  // The copies live outside the loop, so a refused pair is shown again for correction instead of
  // being reset.
  CTime start = m_SpanStart, end = m_SpanEnd;
  if (!wasComplete) {
    end = CTime::GetCurrentTime();
    start = end - CTimeSpan(kThirtyDays);
  }
  // The dates are written only when accepted in order, so a cancel after a refused OK keeps
  // what the condition held.
  for (;;) {
    // A fresh dialog is built for each attempt, bound to the same two copies.
    CKLVDialog dialog(Template(R::DATE_SPAN_TEMPLATE), m_pParentWindow);
    dialog.BindControl(BIND_DATETIME, Id(R::FROM_DATE_CONTROL), &start);
    dialog.BindControl(BIND_DATETIME, Id(R::TO_DATE_CONTROL), &end);
    if (!Accepted(dialog)) break;
    // Equal dates pass; only a start later than the end is refused.
    if (start <= end) {
      m_SpanStart = start;
      m_SpanEnd = end;
      return TRUE;
    }
    m_Status.SetText("The 'from' date you selected is after to 'to' date you selected.");
    m_Status.ShowError();
  }
  // Reached only by a cancel. A complete span stays untouched, while an incomplete one gets the
  // same fixed date at both ends.
  if (!wasComplete) m_SpanStart = m_SpanEnd = CTime(1980, 1, 1, 1, 1, 1);
  return TRUE;
}
