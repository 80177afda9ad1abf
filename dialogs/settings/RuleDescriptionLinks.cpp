// The description list of the rule windows.
#include "dialogs/settings/RuleDescriptionLinks.h"

#include "dialogs/settings/CFileTypesDlg.h"
#include "dialogs/settings/CRecipientsDlg.h"
#include "platform/mfc/CWinApp.h"
#include "platform/win/WinResources.h"
#include "rules/CConditionEditorResources.h"

namespace {

// The program's hand cursor over a link.
const int kLinkCursor = 170;

}  // namespace

// Call it for each list that shows a rule. LoadCursor returns a shared cursor, so nobody has to
// destroy it.
void SetupDescriptionLinks(CKLVListBoxHotSpots& list, KLVHotSpotCallback pfnClick) {
  list.m_hHotCursor = ::LoadCursorA(AfxGetInstanceHandle(), MAKEINTRESOURCE(kLinkCursor));
  list.m_pfnClick = pfnClick;
}

// The lines' item data is later read back as raw object pointers by DescriptionLineCondition, so
// the objects behind the lines must still exist when a line is clicked.
void ShowRuleDescription(CKLVRule& rule, CKLVListBoxHotSpots& list) {
  if (!list.m_hWnd) return;
  rule.Describe(&list, TRUE, NULL, " ", TRUE);
}

// The item data must be zero or a CObject pointer, because IsKindOf reads through it. The run-time
// class is checked before the cast, so a line that stands for the rule itself gives NULL instead
// of a wrongly typed pointer.
CKLVRuleCondition* DescriptionLineCondition(DWORD_PTR dwItemData) {
  CObject* pData = reinterpret_cast<CObject*>(dwItemData);
  if (!pData || pData->IsKindOf(RUNTIME_CLASS(CKLVRule)) || !pData->IsKindOf(RUNTIME_CLASS(CKLVRuleCondition)))
    return NULL;
  return static_cast<CKLVRuleCondition*>(pData);
}

BOOL ConfigureDescriptionLine(CWnd* pOwner, DWORD_PTR dwItemData, CMapiSession* pSession) {
  CKLVRuleCondition* pEntry = DescriptionLineCondition(dwItemData);
  if (!pEntry) return FALSE;
  // The owner is set just before the editor runs, since the same condition can be shown by
  // different windows. The list is not rewritten here; after TRUE the caller can show the new text
  // with ShowRuleDescription.
  pEntry->m_pParentWindow = pOwner;
  return pEntry->Configure(pSession);
}

CString IncompleteConditionMessage(CKLVRule& rule) {
  CKLVRuleCondition* pEntry = NULL;
  // TRUE from FindIncompleteCondition counts as nothing to report, despite its name. A message
  // needs both FALSE and an entry to describe.
  if (rule.FindIncompleteCondition(&pEntry) || !pEntry) return CString();
  // An exception described as "from people" would give "The exception 'from people' has not been
  // configured."
  return CString(pEntry->m_bException ? "The exception " : "The condition ") + "'" + pEntry->GetDescriptionText() +
         "' has not been configured.";
}

// Has to run before a condition's editor is opened, because the editors take their templates,
// control numbers and callbacks from what is set here. Running it again writes the same values.
void InstallConditionEditors() {
  // The rule windows' record: only the editors that the catalogue's conditions use.
  static const struct {
    // The slot in the resource record. Entries are stored by this value, so their order in the
    // table does not matter.
    CConditionEditorResources::Position position;
    // The dialog template or control number for that slot; two slots may share one, as 149 does.
    LONG value;
  } kEntries[] = {
      {CConditionEditorResources::SIZE_TEMPLATE, 174},     {CConditionEditorResources::VALUE_LIST_TEMPLATE, 173},
      {CConditionEditorResources::ADD_VALUE_TEMPLATE, 149}, {CConditionEditorResources::CHOICE_TEMPLATE, 172},
      {CConditionEditorResources::FLAG_TEMPLATE, 171},     {CConditionEditorResources::WORDS_TEMPLATE, 175},
      {CConditionEditorResources::TEXT_TEMPLATE, 149},     {CConditionEditorResources::DATE_SPAN_TEMPLATE, 176},
      {CConditionEditorResources::MAXIMUM_SPIN, 1130},     {CConditionEditorResources::MINIMUM_SPIN, 1129},
      {CConditionEditorResources::KILOBYTES_RADIO, 1132},  {CConditionEditorResources::MEGABYTES_RADIO, 1133},
      {CConditionEditorResources::LIST_BOX, 1126},         {CConditionEditorResources::ADD_BUTTON, 1118},
      {CConditionEditorResources::REMOVE_BUTTON, 9},       {CConditionEditorResources::EDIT, 1066},
      {CConditionEditorResources::LABEL, 1065},            {CConditionEditorResources::COMBO_BOX, 1134},
      {CConditionEditorResources::EXACT_MATCH_CHECK, 1135}, {CConditionEditorResources::MATCH_CASE_CHECK, 1136},
      {CConditionEditorResources::FROM_DATE_CONTROL, 1140}, {CConditionEditorResources::TO_DATE_CONTROL, 1141},
  };
  // Static because the library is handed its address, which must stay valid after this function
  // returns.
  static CConditionEditorResources resources;
  for (const auto& entry : kEntries) resources.m_nValues[entry.position] = entry.value;
  CKLVRuleCondition::SetEditorResources(&resources);
  CKLVRuleCondition::SetPeoplePicker(CRecipientsDlg::PickPeople);
  CKLVRuleCondition::SetFileTypesEditor(CFileTypesDlg::EditFileTypes);
}
