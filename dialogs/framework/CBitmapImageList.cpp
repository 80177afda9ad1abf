// The image list of the list and tree controls: created once, filled from bitmap resources.
#include "dialogs/framework/CBitmapImageList.h"

CBitmapImageList::CBitmapImageList() : m_bCreated(0) {}

// A second call returns at once even when it asks for another size; the list keeps the size of its
// first creation.
BOOL CBitmapImageList::Create(int nWidth, int nHeight) {
  if (m_bCreated) return TRUE;
  if (!CImageList::Create(nWidth, nHeight, ILC_COLOR, 0, 1)) {
    m_Status.SetText("Could not create an image list.");
    m_Status.AddWin32Error(::GetLastError());
    return FALSE;
  }
  m_bCreated = 1;
  return TRUE;
}

BOOL CBitmapImageList::AddBitmap(UINT nBitmapId, int* pnIndex) {
  CBitmap bitmap;
  if (!bitmap.LoadBitmap(nBitmapId)) {
    m_Status.SetText("Could not load a bitmap from the resources.");
    m_Status.AddWin32Error(::GetLastError());
    return FALSE;
  }
  int nIndex = Add(&bitmap, RGB(0, 0, 0));
  // The error code is read before DeleteObject, which could replace the thread's last error. The
  // bitmap can be deleted right after Add because the image list holds its own copy of the pixels.
  DWORD dwError = ::GetLastError();
  bitmap.DeleteObject();
  if (nIndex < 0) {
    m_Status.SetText("Could not add a bitmap to an image list.");
    m_Status.AddWin32Error(dwError);
    return FALSE;
  }
  if (pnIndex) *pnIndex = nIndex;
  return TRUE;
}
