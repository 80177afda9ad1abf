// The per-condition record a rule window's list box line may carry; three numbers that start
// at 0.
#pragma once

#include "platform/mfc/Afx.h"

class CKLVRuleExtraListBoxLine : public CObject {
  DECLARE_DYNCREATE(CKLVRuleExtraListBoxLine)

 public:
  CKLVRuleExtraListBoxLine() = default;
  CKLVRuleExtraListBoxLine(const CKLVRuleExtraListBoxLine& other)
      : CObject(), m_nFirst(other.m_nFirst), m_nSecond(other.m_nSecond), m_nThird(other.m_nThird) {}
  ~CKLVRuleExtraListBoxLine() override = default;

  LONG m_nFirst = 0;
  LONG m_nSecond = 0;
  LONG m_nThird = 0;
};
