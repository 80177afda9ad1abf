// Painting of the standard controls that draw through their parent: an owner-drawn list box
// sends WM_DRAWITEM for each visible item when it is painted (WM_PAINT, which RedrawWindow and
// UpdateWindow send at once), and keeps its item height.
#pragma once

#include "platform/win/WinGdi.h"
#include "platform/win/WinTypes.h"
#include "platform/win/WinWindows.h"

namespace platform {

// The messages of a list box that this part answers: WM_PAINT (owner-drawn boxes draw their
// visible items through the parent), LB_SETITEMHEIGHT, LB_GETITEMHEIGHT (15 pixels unless
// set), LB_GETTOPINDEX (0: the box does not scroll) and LB_ITEMFROMPOINT (the item in the low
// word, 1 in the high word when the point lies below the last item). False for other messages.
bool ListBoxPaintMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Asks the parent of an owner-drawn list box to draw each visible item into dc (WM_DRAWITEM),
// item rectangles in the box's client coordinates.
void PaintOwnerDrawnItems(HWND hwnd, HDC dc);

}  // namespace platform
