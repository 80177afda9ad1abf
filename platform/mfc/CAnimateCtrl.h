// The class library's animation control: a CWnd over a "SysAnimate32" control that opens an
// "AVI" resource by id.
#pragma once

#include "platform/mfc/CWnd.h"
#include "platform/win/WinCommCtrl.h"

class CAnimateCtrl : public CWnd {
  DECLARE_DYNAMIC(CAnimateCtrl)

 public:
  CAnimateCtrl() = default;

  // FALSE for an id that is no "AVI" resource.
  BOOL Open(UINT nID);
  BOOL Close();
  BOOL Play(UINT nFrom, UINT nTo, UINT nRep);
  BOOL Stop();
};
