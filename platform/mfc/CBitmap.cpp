// Bitmaps of the resources.
#include "platform/mfc/CBitmap.h"

#include "platform/mfc/CWinApp.h"
#include "platform/win/WinResources.h"

// Loads a bitmap resource by number, attaches its handle to the object and reads its description
// back through GetObject.
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)

BOOL CBitmap::LoadBitmap(UINT nIDResource) {
  return Attach(::LoadBitmapA(AfxGetInstanceHandle(), MAKEINTRESOURCE(nIDResource)));
}

int CBitmap::GetBitmap(BITMAP* pBitMap) const { return GetObject(sizeof(BITMAP), pBitMap); }
