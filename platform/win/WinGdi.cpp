// The recording GDI: objects and device contexts in tables of this process, and the per-window
// draw log that takes every drawing call.
#include "platform/win/WinGdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/ResourceTable.h"
#include "platform/win/WinErrors.h"
#include "platform/win/WinResources.h"

namespace {

struct GdiObject {
  DWORD type = 0;  // OBJ_FONT or OBJ_BRUSH
  LOGFONTA font{};
  COLORREF color = 0;
  bool stock = false;
};

struct DeviceContext {
  HWND hwnd = nullptr;
  bool memory = false;
  HGDIOBJ font = nullptr;
  HGDIOBJ brush = nullptr;
  HGDIOBJ bitmap = nullptr;
  COLORREF text = RGB(0, 0, 0);
  COLORREF bk = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

struct Gdi {
  std::mutex mu;
  std::map<HGDIOBJ, std::unique_ptr<GdiObject>> objects;
  std::map<HDC, std::unique_ptr<DeviceContext>> contexts;
  std::map<HWND, std::vector<platform::DrawRecord>> logs;
  std::map<int, HGDIOBJ> stock;
};

Gdi& G() {
  static Gdi* g = new Gdi();
  return *g;
}

LOGFONTA DefaultFont() {
  LOGFONTA f{};
  f.lfHeight = -11;
  f.lfWeight = FW_NORMAL;
  std::strcpy(f.lfFaceName, "MS Sans Serif");
  return f;
}

// Lock held.
HGDIOBJ AddObject(std::unique_ptr<GdiObject> object) {
  HGDIOBJ h = object.get();
  G().objects[h] = std::move(object);
  return h;
}

// Lock held.
HGDIOBJ Stock(int which) {
  auto it = G().stock.find(which);
  if (it != G().stock.end()) return it->second;
  auto object = std::make_unique<GdiObject>();
  object->stock = true;
  if (which == SYSTEM_FONT || which == DEFAULT_GUI_FONT) {
    object->type = OBJ_FONT;
    object->font = DefaultFont();
  } else if (which >= WHITE_BRUSH && which <= NULL_BRUSH) {
    static const COLORREF kColors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                       RGB(64, 64, 64),    RGB(0, 0, 0),       RGB(255, 255, 255)};
    object->type = OBJ_BRUSH;
    object->color = kColors[which];
  } else {
    return nullptr;
  }
  HGDIOBJ h = AddObject(std::move(object));
  G().stock[which] = h;
  return h;
}

// Lock held.
GdiObject* Object(HGDIOBJ h) {
  auto it = G().objects.find(h);
  return it == G().objects.end() ? nullptr : it->second.get();
}

// Lock held.
DeviceContext* Context(HDC hdc) {
  auto it = G().contexts.find(hdc);
  return it == G().contexts.end() ? nullptr : it->second.get();
}

HDC NewContext(HWND hwnd, bool memory) {
  std::lock_guard<std::mutex> lock(G().mu);
  auto dc = std::make_unique<DeviceContext>();
  dc->hwnd = hwnd;
  dc->memory = memory;
  dc->font = Stock(SYSTEM_FONT);
  dc->brush = Stock(WHITE_BRUSH);
  HDC h = reinterpret_cast<HDC>(dc.get());
  G().contexts[h] = std::move(dc);
  return h;
}

bool IsResourceBitmap(HGDIOBJ h, int* id) {
  const char* type = nullptr;
  int found = platform::ResourceIdOf(h, &type);
  if (!found || !type || std::strcmp(type, "BITMAP") != 0) return false;
  if (id) *id = found;
  return true;
}

// Lock held. The extent of a text in the context's font by the fixed rule.
SIZE Extent(const DeviceContext& dc, int count) {
  GdiObject* font = Object(dc.font);
  LOGFONTA f = font ? font->font : DefaultFont();
  LONG height = std::labs(f.lfHeight ? f.lfHeight : 11);
  LONG width = std::max<LONG>(1, height * 6 / 11) + (f.lfWeight >= FW_BOLD ? 1 : 0);
  return SIZE{width * count, height + 2};
}

int Length(const char* text, int count) { return count < 0 ? int(text ? std::strlen(text) : 0) : count; }

// Lock held. A record with the context's state; nullptr for a memory context.
platform::DrawRecord* Record(DeviceContext& dc, const char* op) {
  if (dc.memory) return nullptr;
  auto& log = G().logs[dc.hwnd];
  log.emplace_back();
  platform::DrawRecord& r = log.back();
  r.op = op;
  r.textColor = dc.text;
  r.bkColor = dc.bk;
  r.bkMode = dc.bkMode;
  GdiObject* font = Object(dc.font);
  LOGFONTA f = font ? font->font : DefaultFont();
  r.fontFace = f.lfFaceName;
  r.fontHeight = f.lfHeight;
  r.fontWeight = f.lfWeight;
  r.underline = f.lfUnderline != 0;
  return &r;
}

BOOL Fail(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

HGDIOBJ GetStockObject(int fnObject) {
  std::lock_guard<std::mutex> lock(G().mu);
  return Stock(fnObject);
}

HFONT CreateFontIndirectA(const LOGFONTA* lplf) {
  if (!lplf) return nullptr;
  auto object = std::make_unique<GdiObject>();
  object->type = OBJ_FONT;
  object->font = *lplf;
  object->font.lfFaceName[LF_FACESIZE - 1] = '\0';
  std::lock_guard<std::mutex> lock(G().mu);
  return static_cast<HFONT>(AddObject(std::move(object)));
}

HBRUSH CreateSolidBrush(COLORREF crColor) {
  auto object = std::make_unique<GdiObject>();
  object->type = OBJ_BRUSH;
  object->color = crColor;
  std::lock_guard<std::mutex> lock(G().mu);
  return static_cast<HBRUSH>(AddObject(std::move(object)));
}

BOOL DeleteObject(HGDIOBJ hObject) {
  if (IsResourceBitmap(hObject, nullptr)) return TRUE;
  std::lock_guard<std::mutex> lock(G().mu);
  GdiObject* object = Object(hObject);
  if (!object) return Fail(ERROR_INVALID_HANDLE);
  if (!object->stock) G().objects.erase(hObject);
  return TRUE;
}

int GetObjectA(HGDIOBJ hgdiobj, int cbBuffer, LPVOID lpvObject) {
  int bitmapId = 0;
  if (IsResourceBitmap(hgdiobj, &bitmapId)) {
    if (!lpvObject || cbBuffer < int(sizeof(BITMAP))) return 0;
    DWORD error = 0;
    const platform::ImageResource* image = platform::ResourceTable::Get().FindImage("BITMAP", bitmapId, &error);
    BITMAP bm{};
    bm.bmWidth = image ? image->cx : 0;
    bm.bmHeight = image ? image->cy : 0;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = 24;
    bm.bmWidthBytes = bm.bmWidth * 3;
    std::memcpy(lpvObject, &bm, sizeof(bm));
    return int(sizeof(bm));
  }
  std::lock_guard<std::mutex> lock(G().mu);
  GdiObject* object = Object(hgdiobj);
  if (!object || !lpvObject) return 0;
  if (object->type == OBJ_FONT) {
    if (cbBuffer < int(sizeof(LOGFONTA))) return 0;
    std::memcpy(lpvObject, &object->font, sizeof(LOGFONTA));
    return int(sizeof(LOGFONTA));
  }
  if (cbBuffer < int(sizeof(COLORREF))) return 0;
  std::memcpy(lpvObject, &object->color, sizeof(COLORREF));
  return int(sizeof(COLORREF));
}

DWORD GetObjectType(HGDIOBJ h) {
  if (IsResourceBitmap(h, nullptr)) return OBJ_BITMAP;
  std::lock_guard<std::mutex> lock(G().mu);
  GdiObject* object = Object(h);
  return object ? object->type : 0;
}

HDC GetDC(HWND hWnd) {
  if (hWnd && !IsWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return NewContext(hWnd, false);
}

HDC GetWindowDC(HWND hWnd) { return GetDC(hWnd); }

int ReleaseDC(HWND, HDC hDC) { return DeleteDC(hDC); }

HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint) {
  HDC dc = GetDC(hWnd);
  if (lpPaint) {
    std::memset(lpPaint, 0, sizeof(*lpPaint));
    lpPaint->hdc = dc;
    lpPaint->fErase = TRUE;
    GetClientRect(hWnd, &lpPaint->rcPaint);
  }
  return dc;
}

BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint) { return lpPaint ? ReleaseDC(hWnd, lpPaint->hdc) : FALSE; }

HDC CreateCompatibleDC(HDC) { return NewContext(nullptr, true); }

BOOL DeleteDC(HDC hdc) {
  std::lock_guard<std::mutex> lock(G().mu);
  return G().contexts.erase(hdc) ? TRUE : Fail(ERROR_INVALID_HANDLE);
}

HWND WindowFromDC(HDC hDC) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hDC);
  return dc ? dc->hwnd : nullptr;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h) {
  bool bitmap = IsResourceBitmap(h, nullptr);
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc) return nullptr;
  HGDIOBJ* slot = nullptr;
  if (bitmap) {
    slot = &dc->bitmap;
  } else if (GdiObject* object = Object(h)) {
    slot = object->type == OBJ_FONT ? &dc->font : &dc->brush;
  }
  if (!slot) return nullptr;
  HGDIOBJ old = *slot;
  *slot = h;
  return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc) return nullptr;
  return type == OBJ_FONT ? dc->font : type == OBJ_BRUSH ? dc->brush : type == OBJ_BITMAP ? dc->bitmap : nullptr;
}

namespace {
// Sets one colour or mode field of a context and returns the old value (or `bad`).
template <typename T>
T Swap(HDC hdc, T DeviceContext::*field, T value, T bad) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc) return bad;
  T old = dc->*field;
  dc->*field = value;
  return old;
}
template <typename T>
T Read(HDC hdc, T DeviceContext::*field, T bad) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  return dc ? dc->*field : bad;
}
}  // namespace

COLORREF SetTextColor(HDC hdc, COLORREF color) { return Swap(hdc, &DeviceContext::text, color, COLORREF(CLR_INVALID)); }
COLORREF GetTextColor(HDC hdc) { return Read(hdc, &DeviceContext::text, COLORREF(CLR_INVALID)); }
COLORREF SetBkColor(HDC hdc, COLORREF color) { return Swap(hdc, &DeviceContext::bk, color, COLORREF(CLR_INVALID)); }
COLORREF GetBkColor(HDC hdc) { return Read(hdc, &DeviceContext::bk, COLORREF(CLR_INVALID)); }
int SetBkMode(HDC hdc, int mode) { return Swap(hdc, &DeviceContext::bkMode, mode, 0); }
int GetBkMode(HDC hdc) { return Read(hdc, &DeviceContext::bkMode, 0); }

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE lpSize) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc || !lpSize) return Fail(ERROR_INVALID_HANDLE);
  *lpSize = Extent(*dc, Length(lpString, c));
  return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc || !lprc) return 0;
  int length = Length(lpchText, cchText);
  SIZE size = Extent(*dc, length);
  if (format & DT_CALCRECT) {
    lprc->right = lprc->left + size.cx;
    lprc->bottom = lprc->top + size.cy;
    return size.cy;
  }
  if (platform::DrawRecord* r = Record(*dc, "DrawText")) {
    r->text.assign(lpchText ? lpchText : "", size_t(length));
    r->rect = *lprc;
    r->format = format;
  }
  return size.cy;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc) return Fail(ERROR_INVALID_HANDLE);
  int length = Length(lpString, c);
  SIZE size = Extent(*dc, length);
  if (platform::DrawRecord* r = Record(*dc, "TextOut")) {
    r->text.assign(lpString ? lpString : "", size_t(length));
    r->rect = RECT{x, y, x + size.cx, y + size.cy};
  }
  return TRUE;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hDC);
  GdiObject* brush = Object(hbr);
  if (!dc || !lprc || !brush) return 0;
  if (platform::DrawRecord* r = Record(*dc, "FillRect")) {
    r->rect = *lprc;
    r->brushColor = brush->color;
  }
  return 1;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  int id = platform::ResourceIdOf(hIcon);
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hDC);
  if (!dc || !id) return Fail(ERROR_INVALID_HANDLE);
  if (platform::DrawRecord* r = Record(*dc, "DrawIcon")) {
    r->rect = RECT{X, Y, X + 32, Y + 32};
    r->iconId = id;
  }
  return TRUE;
}

namespace platform {

std::vector<DrawRecord> DrawLog(HWND hwnd) {
  std::lock_guard<std::mutex> lock(G().mu);
  auto it = G().logs.find(hwnd);
  return it == G().logs.end() ? std::vector<DrawRecord>() : it->second;
}

void ClearDrawLog(HWND hwnd) {
  std::lock_guard<std::mutex> lock(G().mu);
  G().logs.erase(hwnd);
}

}  // namespace platform
