// An image list that creates itself once and takes bitmaps from the program's resources,
// keeping the text of its last failure. The list and tree controls hold one each.
#pragma once

#include "corelib/CStatusMessage.h"
#include "platform/mfc/CImageList.h"

class CBitmapImageList : public CImageList {
 public:
  CBitmapImageList();

  // Creates the list with images of that size, once; TRUE when it exists.
  BOOL Create(int nWidth, int nHeight);
  // Adds the bitmap resource with black as its mask colour; its index goes to pnIndex.
  BOOL AddBitmap(UINT nBitmapId, int* pnIndex);
  BOOL IsCreated() const { return m_bCreated; }

  CStatusMessage m_Status;
  int m_bCreated;
};
