// The class library's bitmap, loaded from the resources by id.
#pragma once

#include "platform/mfc/CGdiObject.h"
#include "platform/win/WinResources.h"

class CBitmap : public CGdiObject {
  DECLARE_DYNAMIC(CBitmap)

 public:
  // FALSE with the resource error as the last error for an unknown id.
  BOOL LoadBitmap(UINT nIDResource);
  int GetBitmap(BITMAP* pBitMap) const;
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
};
