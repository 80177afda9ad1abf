// Draws the controls of a window into a picture as they look on a screen, each from what its
// own messages report (texts, check states, items, selections, positions), so owner threads
// answer as they would a user. Texts are laid out as the controls lay them out (statics wrap
// at word breaks, single lines are cut at the edge); owner-drawn list boxes are drawn by their
// owners through a device context of the picture; a tab strip too narrow for its tabs shows
// its scroll arrows; image statics show their icon or bitmap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/PictureCanvas.h"
#include "platform/win/WindowManager.h"

namespace platform {

class ControlPainter {
 public:
  // Colours of the look (0xRRGGBB).
  static constexpr uint32_t kFace = 0xF0F0F0, kWhite = 0xFFFFFF, kText = 0x000000, kGrey = 0x6D6D6D, kBorder = 0x7A7A7A,
                            kButton = 0xE1E1E1, kButtonBorder = 0xADADAD, kAccent = 0x0078D7, kSelected = 0x3399FF,
                            kMark = 0x333333, kLight = 0xDCDCDC, kBar = 0x06B025;

  // Window coordinates (the screen's) minus the origin give picture coordinates.
  ControlPainter(PictureCanvas& canvas, int originX, int originY) : c_(canvas), ox_(originX), oy_(originY) {}

  // Draws the visible children of parent, and theirs, in creation order, on the background.
  void DrawChildren(const Window& parent, uint32_t background);

  // Marks shared with the window's frame: an arrow head pointing in a direction ('<', '>',
  // '^', 'v') centred in the box, and the close cross.
  static void Arrow(PictureCanvas& canvas, int x, int y, int w, int h, char direction, uint32_t rgb);
  static void Cross(PictureCanvas& canvas, int x, int y, int size, uint32_t rgb);

 private:
  struct Box {
    int x, y, w, h;
  };

  void DrawControl(const Window& w, uint32_t background);
  Box BoxOf(const Window& w) const;
  static bool IsClass(const Window& w, const char* name);
  static LRESULT Send(HWND h, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
  static std::string ItemText(HWND h, UINT msg, WPARAM index);

  // ControlPainter.cpp: statics, buttons, edits and the marks they share.
  void Static(const Window& w, const Box& b, uint32_t ink);
  void Button(const Window& w, const Box& b, uint32_t ink, uint32_t background);
  void Edit(const Window& w, const Box& b, uint32_t ink, uint32_t background);
  void CheckBox(int x, int y, UINT state, bool enabled);
  void RadioButton(int x, int y, bool checked, bool enabled);
  // A control's client area inside its border (WS_BORDER or WS_EX_CLIENTEDGE), filled.
  Box Field(const Window& w, const Box& b, uint32_t fill);

  // ControlPainterLists.cpp: list boxes, combo boxes, list views and tree views.
  void ListBox(const Window& w, const Box& b, uint32_t ink);
  void ComboBox(const Window& w, const Box& b, uint32_t ink);
  void ListView(const Window& w, const Box& b);
  void TreeView(const Window& w, const Box& b);

  // ControlPainterBars.cpp: tab strips, scroll bars, progress bars, trackbars, up-down arrows.
  void Tabs(const Window& w, const Box& b);
  // A vertical scroll bar at the right of the box for `total` rows of which `visible` show from
  // `first`; returns the width it takes.
  int ScrollBar(const Box& b, int first, int visible, int total);
  void Progress(const Window& w, const Box& b);
  void Trackbar(const Window& w, const Box& b);
  void UpDown(const Window& w, const Box& b);

  PictureCanvas& c_;
  int ox_, oy_;
  // Where tab strips draw their page area: pages of a tab lie on its white body.
  std::vector<Box> tabBodies_;
};

}  // namespace platform
