// Image lists of the common controls. An image list holds, for each image, the resource
// bitmap it was cut from and the image's place in that bitmap (a bitmap as wide as n images
// gives n images); nothing is drawn. List and tree views keep the handle they are given.
#pragma once

#include <utility>
#include <vector>

#include "platform/win/WinTypes.h"

#define ILC_MASK 0x00000001
#define ILC_COLOR 0x00000000
#define ILC_COLORDDB 0x000000FE
#define ILC_COLOR4 0x00000004
#define ILC_COLOR8 0x00000008
#define ILC_COLOR16 0x00000010
#define ILC_COLOR24 0x00000018
#define ILC_COLOR32 0x00000020

// NULL with ERROR_INVALID_PARAMETER for an image size that is not positive or a negative count.
HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow);
BOOL ImageList_Destroy(HIMAGELIST himl);
// Add the images of a bitmap of the resources (LoadBitmapA); the index of the first one, or -1
// for a bitmap that is none of the resources or an unknown list. The mask is not used.
int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP hbmMask);
int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF crMask);
int ImageList_GetImageCount(HIMAGELIST himl);
// Removes one image, or all with -1.
BOOL ImageList_Remove(HIMAGELIST himl, int i);
BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy);

namespace platform {

// The images of a list: for each, the bitmap's resource id and the image's place in it.
std::vector<std::pair<int, int>> ImageListImages(HIMAGELIST himl);

}  // namespace platform
