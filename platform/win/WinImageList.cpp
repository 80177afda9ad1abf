// Image lists as tables of (bitmap resource id, place in the bitmap).
#include "platform/win/WinImageList.h"

#include <map>
#include <memory>
#include <mutex>

#include "platform/win/ResourceTable.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinResources.h"

namespace {

struct ImageList {
  int cx = 0;
  int cy = 0;
  UINT flags = 0;
  std::vector<std::pair<int, int>> images;
};

std::mutex g_mu;
std::map<HIMAGELIST, std::unique_ptr<ImageList>>& Lists() {
  static auto* m = new std::map<HIMAGELIST, std::unique_ptr<ImageList>>();
  return *m;
}

// Lock held.
ImageList* Find(HIMAGELIST himl) {
  auto it = Lists().find(himl);
  return it == Lists().end() ? nullptr : it->second.get();
}

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int cInitial, int cGrow) {
  if (cx <= 0 || cy <= 0 || cInitial < 0 || cGrow < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_unique<ImageList>();
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  HIMAGELIST h = reinterpret_cast<HIMAGELIST>(list.get());
  std::lock_guard<std::mutex> lock(g_mu);
  Lists()[h] = std::move(list);
  return h;
}

BOOL ImageList_Destroy(HIMAGELIST himl) {
  std::lock_guard<std::mutex> lock(g_mu);
  return Lists().erase(himl) ? TRUE : FALSE;
}

int ImageList_Add(HIMAGELIST himl, HBITMAP hbmImage, HBITMAP) {
  const char* type = nullptr;
  int id = platform::ResourceIdOf(hbmImage, &type);
  if (!id || std::string(type) != "BITMAP") {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  DWORD error = 0;
  const platform::ImageResource* bitmap = platform::ResourceTable::Get().FindImage("BITMAP", id, &error);
  std::lock_guard<std::mutex> lock(g_mu);
  ImageList* list = Find(himl);
  if (!list) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  int parts = bitmap && bitmap->cx > list->cx ? bitmap->cx / list->cx : 1;
  int first = int(list->images.size());
  for (int i = 0; i < parts; ++i) list->images.emplace_back(id, i);
  return first;
}

int ImageList_AddMasked(HIMAGELIST himl, HBITMAP hbmImage, COLORREF) { return ImageList_Add(himl, hbmImage, nullptr); }

int ImageList_GetImageCount(HIMAGELIST himl) {
  std::lock_guard<std::mutex> lock(g_mu);
  ImageList* list = Find(himl);
  return list ? int(list->images.size()) : 0;
}

BOOL ImageList_Remove(HIMAGELIST himl, int i) {
  std::lock_guard<std::mutex> lock(g_mu);
  ImageList* list = Find(himl);
  if (!list || i < -1 || i >= int(list->images.size())) return FALSE;
  if (i == -1)
    list->images.clear();
  else
    list->images.erase(list->images.begin() + i);
  return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST himl, int* cx, int* cy) {
  std::lock_guard<std::mutex> lock(g_mu);
  ImageList* list = Find(himl);
  if (!list || !cx || !cy) return FALSE;
  *cx = list->cx;
  *cy = list->cy;
  return TRUE;
}

namespace platform {

std::vector<std::pair<int, int>> ImageListImages(HIMAGELIST himl) {
  std::lock_guard<std::mutex> lock(g_mu);
  ImageList* list = Find(himl);
  return list ? list->images : std::vector<std::pair<int, int>>();
}

}  // namespace platform
