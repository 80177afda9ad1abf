// The recording GDI: objects and device contexts in tables of this process, and the per-window
// draw log that takes every drawing call; contexts of window pictures draw into the picture.
#include "platform/win/WinGdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/win/PictureCanvas.h"
#include "platform/win/PictureDC.h"
#include "platform/win/PictureIcons.h"
#include "platform/win/ResourceTable.h"
#include "platform/win/TextLayout.h"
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
  // A context of a window picture: where its origin lies on the picture and what it may touch.
  platform::PictureCanvas* canvas = nullptr;
  POINT origin{};
  RECT clip{};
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

HDC NewContext(HWND hwnd, bool memory, platform::PictureCanvas* canvas = nullptr) {
  std::lock_guard<std::mutex> lock(G().mu);
  auto dc = std::make_unique<DeviceContext>();
  dc->hwnd = hwnd;
  dc->memory = memory;
  dc->canvas = canvas;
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

// Lock held.
LOGFONTA FontOf(const DeviceContext& dc) {
  GdiObject* font = Object(dc.font);
  return font ? font->font : DefaultFont();
}

// The picture's font for a logical font: a positive height is the cell's, of which the em is
// some 11 parts in 13.
platform::PictureFont PictureFontOf(const LOGFONTA& f) {
  platform::PictureFont font;
  if (f.lfHeight < 0) font.size = int(-f.lfHeight);
  else if (f.lfHeight > 0) font.size = std::max(1, int(f.lfHeight) * 11 / 13);
  font.bold = f.lfWeight >= 600;
  font.underline = f.lfUnderline != 0;
  return font;
}

// What drawing on a context needs, copied under the lock so that drawing runs without it.
struct DrawState {
  platform::PictureCanvas* canvas = nullptr;
  POINT origin{};
  RECT clip{};
  LOGFONTA font{};
  COLORREF text = 0, bk = 0;
  int bkMode = OPAQUE;
  bool memory = false;

  platform::PictureFont PictureFont() const { return PictureFontOf(font); }
  // The extent of a text: in a picture by its font, elsewhere by the fixed rule.
  SIZE Extent(const std::string& s) const {
    if (canvas) {
      const platform::PictureFont f = PictureFont();
      return SIZE{canvas->TextWidth(s, f), platform::PictureCanvas::LineHeight(f)};
    }
    LONG height = std::labs(font.lfHeight ? font.lfHeight : 11);
    LONG width = std::max<LONG>(1, height * 6 / 11) + (font.lfWeight >= FW_BOLD ? 1 : 0);
    return SIZE{width * LONG(s.size()), height + 2};
  }
  uint32_t Rgb(COLORREF c) const {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
  }
};

// Lock taken. False for an unknown context.
bool StateOf(HDC hdc, DrawState* out) {
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc) return false;
  out->canvas = dc->canvas;
  out->origin = dc->origin;
  out->clip = dc->clip;
  out->font = FontOf(*dc);
  out->text = dc->text;
  out->bk = dc->bk;
  out->bkMode = dc->bkMode;
  out->memory = dc->memory;
  return true;
}

// A picture's clip scope for a context's drawing.
struct PictureClip : platform::PictureCanvas::ClipScope {
  explicit PictureClip(const DrawState& s)
      : ClipScope(*s.canvas, s.clip.left, s.clip.top, s.clip.right - s.clip.left, s.clip.bottom - s.clip.top) {}
};

int Length(const char* text, int count) { return count < 0 ? int(text ? std::strlen(text) : 0) : count; }

// Lock held. A record with the context's state; nullptr for a memory or picture context.
platform::DrawRecord* Record(DeviceContext& dc, const char* op) {
  if (dc.memory || dc.canvas) return nullptr;
  auto& log = G().logs[dc.hwnd];
  log.emplace_back();
  platform::DrawRecord& r = log.back();
  r.op = op;
  r.textColor = dc.text;
  r.bkColor = dc.bk;
  r.bkMode = dc.bkMode;
  LOGFONTA f = FontOf(dc);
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
  DrawState state;
  if (!StateOf(hdc, &state) || !lpSize) return Fail(ERROR_INVALID_HANDLE);
  *lpSize = state.Extent(std::string(lpString ? lpString : "", size_t(Length(lpString, c))));
  return TRUE;
}

int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format) {
  DrawState state;
  if (!StateOf(hdc, &state) || !lprc) return 0;
  const std::string text(lpchText ? lpchText : "", size_t(Length(lpchText, cchText)));
  const int lineHeight = int(state.Extent("").cy);
  if (format & DT_CALCRECT) {
    int width = 0;
    auto lines = platform::TextLayout::Lines(text, int(lprc->right - lprc->left), format,
                                             [&](const std::string& s) { return int(state.Extent(s).cx); });
    for (const auto& line : lines) width = std::max(width, line.width);
    lprc->right = lprc->left + width;
    lprc->bottom = lprc->top + lineHeight * LONG(lines.size());
    return lineHeight * int(lines.size());
  }
  if (state.canvas) {
    const RECT at{lprc->left + state.origin.x, lprc->top + state.origin.y, lprc->right + state.origin.x,
                  lprc->bottom + state.origin.y};
    const uint32_t bk = state.Rgb(state.bk);
    PictureClip clip(state);
    return platform::TextLayout::Draw(*state.canvas, text, at, format, state.Rgb(state.text), state.PictureFont(),
                                      state.bkMode == OPAQUE ? &bk : nullptr);
  }
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc) return 0;
  if (platform::DrawRecord* r = Record(*dc, "DrawText")) {
    r->text = text;
    r->rect = *lprc;
    r->format = format;
  }
  return lineHeight;
}

BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c) {
  DrawState state;
  if (!StateOf(hdc, &state)) return Fail(ERROR_INVALID_HANDLE);
  const std::string text(lpString ? lpString : "", size_t(Length(lpString, c)));
  const SIZE size = state.Extent(text);
  if (state.canvas) {
    PictureClip clip(state);
    x += state.origin.x;
    y += state.origin.y;
    if (state.bkMode == OPAQUE) state.canvas->Fill(x, y, size.cx, size.cy, state.Rgb(state.bk));
    state.canvas->Text(x, y, text, state.Rgb(state.text), 0, state.PictureFont());
    return TRUE;
  }
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  if (!dc) return Fail(ERROR_INVALID_HANDLE);
  if (platform::DrawRecord* r = Record(*dc, "TextOut")) {
    r->text = text;
    r->rect = RECT{x, y, x + size.cx, y + size.cy};
  }
  return TRUE;
}

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  DrawState state;
  COLORREF color = 0;
  {
    std::lock_guard<std::mutex> lock(G().mu);
    DeviceContext* dc = Context(hDC);
    GdiObject* brush = Object(hbr);
    if (!dc || !lprc || !brush) return 0;
    color = brush->color;
    if (platform::DrawRecord* r = Record(*dc, "FillRect")) {
      r->rect = *lprc;
      r->brushColor = color;
    }
  }
  if (StateOf(hDC, &state) && state.canvas) {
    PictureClip clip(state);
    state.canvas->Fill(lprc->left + state.origin.x, lprc->top + state.origin.y, lprc->right - lprc->left,
                       lprc->bottom - lprc->top, state.Rgb(color));
  }
  return 1;
}

BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon) {
  int id = platform::ResourceIdOf(hIcon);
  DrawState state;
  if (!StateOf(hDC, &state) || !id) return Fail(ERROR_INVALID_HANDLE);
  if (state.canvas) {
    PictureClip clip(state);
    platform::PictureIcons::Draw(*state.canvas, X + state.origin.x, Y + state.origin.y, 32, 32, hIcon);
    return TRUE;
  }
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hDC);
  if (!dc) return Fail(ERROR_INVALID_HANDLE);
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

HDC CreatePictureDC(PictureCanvas* canvas, int originX, int originY, const RECT& clip) {
  if (!canvas) return nullptr;
  HDC hdc = NewContext(nullptr, false, canvas);
  std::lock_guard<std::mutex> lock(G().mu);
  DeviceContext* dc = Context(hdc);
  dc->origin = POINT{originX, originY};
  dc->clip = clip;
  return hdc;
}

}  // namespace platform
