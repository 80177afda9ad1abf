// A rule action as rules of an earlier version stored it: kept with the rule and counted in
// its completeness, but never shown, written or carried out (the rule itself moves messages).
#pragma once

#include "rules/CKLVRuleCondition.h"

class CKLVRuleAction : public CKLVRuleCondition {
  DECLARE_DYNCREATE(CKLVRuleAction)

 public:
  CKLVRuleAction() = default;
  CKLVRuleAction(CKLVRuleAction&& other) noexcept;
  ~CKLVRuleAction() override = default;

  // Sets the action up as a catalogue type; the text is the starting folder of the file
  // editor of type 6.
  void SetType(int type, CWnd* parentWindow, CString text);
  // The stored number (0x60000003), 1 when the row has none; the result tells whether it was there.
  BOOL LoadFromProps(CPropArray& row) override;

  LONG m_nValue = 0;
  BOOL m_bMovesMessage = FALSE;
};
