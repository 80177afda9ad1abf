// Rule actions: their small catalogue and the value of the older stored form.
#include "rules/CKLVRuleAction.h"

#include "corelib/CPropArray.h"
#include "corelib/StringUtils.h"

// Sets up an action as one of the catalogue types 0 to 8 and reads its number from an older
// property row, filling inherited members so that the base class can describe the action and judge
// whether it is complete.
IMPLEMENT_DYNCREATE(CKLVRuleAction, CKLVRuleCondition)

CKLVRuleAction::CKLVRuleAction(CKLVRuleAction&& other) noexcept
    : CKLVRuleCondition(std::move(other)), m_nValue(other.m_nValue), m_bMovesMessage(other.m_bMovesMessage) {}

void CKLVRuleAction::SetType(int type, CWnd* parentWindow, CString text) {
  m_nValue = 1;
  m_pParentWindow = parentWindow;
  m_nType = type;
  m_strExtraText = text;
  switch (type) {
    case 0:
      m_strDescription = "move the message to %mail folder%";
      m_nEditorKind = kMailFolder;
      m_bMovesMessage = TRUE;
      break;
    case 1:
      m_strDescription = "delete the message";
      m_bMovesMessage = TRUE;
      break;
    case 2:
      m_strDescription = "mark the message as read";
      break;
    case 3:
      m_strDescription = "assign message to %category%";
      m_nEditorKind = kText;
      break;
    case 4:
    case 5:
      // Borrows the importance or sensitivity condition's set-up and choice list.
      CKLVRuleCondition::SetType(type == 4 ? 8 : 9, parentWindow, "");
      m_strDescription = type == 4 ? "mark message as %importance%" : "mark message as %sensitivity%";
      break;
    case 6:
      m_strDescription = "send e-mail %message% to users";
      m_nEditorKind = kFile;
      // With C:\Data as the text, the starting folder becomes C:\Data\E-Mail\.
      AddTrailingBackslash(m_strExtraText);
      m_strExtraText += "E-Mail\\";
      m_ExtraList.RemoveAll();
      m_ExtraList.Add("TXT");
      break;
    case 7:
      m_strDescription = "disable the users account";
      // Kind -1 has no row in the kind table, so IsComplete finds nothing left to choose and
      // returns TRUE.
      m_nEditorKind = -1;
      break;
    case 8:
      m_strDescription = "save a report to %a file folder%";
      m_nEditorKind = kFileFolder;
      break;
    default:
      break;
  }
  // The base SetType called for types 4 and 5 has set m_nType to 8 or 9, so the action's own
  // number is put back here.
  m_nType = type;
}

// LoadFromRow calls this for an action and ignores the result, so a row without the number does
// not stop the loading.
BOOL CKLVRuleAction::LoadFromProps(CPropArray& row) {
  LONG value = 0;
  if (!row.GetLong(0x60000003, value)) {
    m_nValue = 1;
    return FALSE;
  }
  m_nValue = value;
  return TRUE;
}
