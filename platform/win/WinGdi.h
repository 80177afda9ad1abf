// A recording GDI for the headless desktop. Device contexts of windows keep the selected font
// and brush and the text and background colours; what is drawn (DrawTextA, TextOutA, FillRect,
// DrawIcon) is not rendered but appended to the draw log of the window, with the state it was
// drawn in, so that tests can read what an owner-drawn control drew. Text is measured by a
// fixed rule: each character is |lfHeight| * 6 / 11 pixels wide (at least 1; 6 for the default
// font of height 11, bold adds 1) and a line is |lfHeight| + 2 pixels high. The contexts of a
// window picture (platform/win/PictureDC.h) render instead, and measure in the picture's font.
#pragma once

#include <string>
#include <vector>

#include "platform/win/WinTypes.h"
#include "platform/win/WinWindows.h"

// ---- Fonts, brushes, stock objects -----------------------------------------------------------
#define LF_FACESIZE 32
#define FW_NORMAL 400
#define FW_BOLD 700
typedef struct tagLOGFONTA {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  CHAR lfFaceName[LF_FACESIZE];
} LOGFONTA, *LPLOGFONTA;
typedef LOGFONTA LOGFONT;
typedef LPLOGFONTA LPLOGFONT;

typedef struct tagBITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
} BITMAP, *LPBITMAP;

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17
#define OBJ_BRUSH 2
#define OBJ_FONT 6
#define OBJ_BITMAP 7

#define TRANSPARENT 1
#define OPAQUE 2

#define CLR_INVALID 0xFFFFFFFF

// The default font of every device context and of the controls: "MS Sans Serif", height -11.
HGDIOBJ GetStockObject(int fnObject);
HFONT CreateFontIndirectA(const LOGFONTA* lplf);
HBRUSH CreateSolidBrush(COLORREF crColor);
// Frees a font or brush made above; stock objects and bitmaps of the resources are not freed
// (TRUE). FALSE for a handle that is none of these.
BOOL DeleteObject(HGDIOBJ hObject);
// A font's LOGFONTA, a bitmap's BITMAP (size from the resources), a brush's colour (4 bytes).
// Returns the bytes copied, 0 for an unknown object or a too small buffer.
int GetObjectA(HGDIOBJ hgdiobj, int cbBuffer, LPVOID lpvObject);
DWORD GetObjectType(HGDIOBJ h);
#define CreateFontIndirect CreateFontIndirectA
#define GetObject GetObjectA

// ---- Device contexts --------------------------------------------------------------------------
typedef struct tagPAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;

// A context drawing into the window's log (NULL: the desktop). Release it with ReleaseDC.
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
// A context for the whole client area.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// A memory context (draws into no window's log).
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
HWND WindowFromDC(HDC hDC);

// Selects a font, brush or bitmap; returns the one it replaces (NULL for a bad handle).
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
HGDIOBJ GetCurrentObject(HDC hdc, UINT type);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF GetTextColor(HDC hdc);
COLORREF SetBkColor(HDC hdc, COLORREF color);
COLORREF GetBkColor(HDC hdc);
int SetBkMode(HDC hdc, int mode);
int GetBkMode(HDC hdc);

// ---- Drawing -----------------------------------------------------------------------------------
#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
#define DT_CALCRECT 0x00000400
#define DT_NOPREFIX 0x00000800
#define DT_EDITCONTROL 0x00002000
#define DT_PATH_ELLIPSIS 0x00004000
#define DT_END_ELLIPSIS 0x00008000
#define DT_WORD_ELLIPSIS 0x00040000

BOOL GetTextExtentPoint32A(HDC hdc, LPCSTR lpString, int c, LPSIZE lpSize);
// Logs the text in the rectangle; with DT_CALCRECT only sets the rectangle's right and bottom
// to the text's extent. Returns the text's height. A count of -1 means up to the zero.
int DrawTextA(HDC hdc, LPCSTR lpchText, int cchText, LPRECT lprc, UINT format);
BOOL TextOutA(HDC hdc, int x, int y, LPCSTR lpString, int c);
int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr);
BOOL DrawIcon(HDC hDC, int X, int Y, HICON hIcon);
#define GetTextExtentPoint32 GetTextExtentPoint32A
#define DrawText DrawTextA
#define TextOut TextOutA

namespace platform {

// One drawing call as the window's draw log keeps it.
struct DrawRecord {
  std::string op;  // "DrawText", "TextOut", "FillRect", "DrawIcon"
  std::string text;
  RECT rect{};     // the rectangle given, or for TextOut/DrawIcon the point and extent
  UINT format = 0;
  COLORREF textColor = 0;
  COLORREF bkColor = 0;
  int bkMode = OPAQUE;
  COLORREF brushColor = 0;  // FillRect
  std::string fontFace;
  LONG fontHeight = 0;
  LONG fontWeight = 0;
  bool underline = false;
  int iconId = 0;  // DrawIcon: the resource id of the icon
};

// The drawing calls made on the window's contexts in this process, oldest first.
std::vector<DrawRecord> DrawLog(HWND hwnd);
void ClearDrawLog(HWND hwnd);

}  // namespace platform
