#pragma once

#include <optional>

namespace zelvan {

struct ScreenPoint {
  int x;
  int y;
  bool operator==(const ScreenPoint&) const = default;
};

// Dragging the window by its background: the grabbed point stays under the pointer. The
// window captures the mouse when a drag starts, so the release that ends it arrives wherever
// it happens.
class WindowDrag {
 public:
  // A button went down over the drag surface at (x, y), relative to it.
  void MouseDown(int x, int y) {
    DragOriginX = x;
    DragOriginY = y;
    Dragging = true;
  }

  // The pointer moved to (x, y); gives the window's new top left corner while dragging.
  std::optional<ScreenPoint> MouseMove(int x, int y, ScreenPoint windowTopLeft) const {
    if (!Dragging) return std::nullopt;
    return ScreenPoint{windowTopLeft.x + x - DragOriginX, windowTopLeft.y + y - DragOriginY};
  }

  void MouseUp() { Dragging = false; }

  bool Dragging = false;
  int DragOriginX = 0;
  int DragOriginY = 0;
};

}  // namespace zelvan
