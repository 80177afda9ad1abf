// Image list ownership.
#include "platform/mfc/CImageList.h"

// Owns one image list handle and forwards image operations to the common controls library. Create
// passes its new list through Attach, which destroys the list held before; the destructor destroys
// the last one unless Detach released it.
IMPLEMENT_DYNAMIC(CImageList, CObject)

CImageList::~CImageList() { DeleteImageList(); }

BOOL CImageList::Create(int cx, int cy, UINT nFlags, int nInitial, int nGrow) {
  return Attach(ImageList_Create(cx, cy, nFlags, nInitial, nGrow));
}

BOOL CImageList::DeleteImageList() {
  if (m_hImageList == NULL) return FALSE;
  // Detach clears the member first, so the handle cannot be destroyed a second time by the
  // destructor.
  return ImageList_Destroy(Detach());
}

BOOL CImageList::Attach(HIMAGELIST hImageList) {
  if (hImageList == NULL) return FALSE;
  DeleteImageList();
  m_hImageList = hImageList;
  return TRUE;
}

HIMAGELIST CImageList::Detach() {
  HIMAGELIST h = m_hImageList;
  m_hImageList = NULL;
  return h;
}

int CImageList::Add(CBitmap* pbmImage, CBitmap* pbmMask) {
  return ImageList_Add(m_hImageList, pbmImage ? static_cast<HBITMAP>(*pbmImage) : NULL,
                       pbmMask ? static_cast<HBITMAP>(*pbmMask) : NULL);
}

int CImageList::Add(CBitmap* pbmImage, COLORREF crMask) {
  return ImageList_AddMasked(m_hImageList, pbmImage ? static_cast<HBITMAP>(*pbmImage) : NULL, crMask);
}

int CImageList::GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }

BOOL CImageList::Remove(int nImage) { return ImageList_Remove(m_hImageList, nImage); }
