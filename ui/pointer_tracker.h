#pragma once

#include "ui/window_layout.h"

namespace zelvan {

struct ScreenPoint {
  int x;
  int y;
  bool operator==(const ScreenPoint&) const = default;
};

// Other covers every further button (a mouse's back and forward buttons): it drags too.
enum class PointerButton { Left, Right, Middle, Other };

// The parts of the launcher window the pointer means something over.
enum class WindowArea { CloseMark, DragSurface, Elsewhere };

// The area under a point of the window, in the window's pixels on a screen of `dpi`. The list
// and the box own their borders: a point on them is Elsewhere.
WindowArea AreaAt(int x, int y, int dpi);

// What the window does about a pointer event.
struct PointerAction {
  enum class Kind {
    None,
    StartDrag,     // take the mouse, so the release that ends the drag arrives wherever it is
    MoveWindowTo,  // put the window's top left corner at `to`
    EndDrag,       // let the mouse go
    HideWindow,    // the close mark was clicked
  };
  Kind kind = Kind::None;
  ScreenPoint to{0, 0};

  bool operator==(const PointerAction&) const = default;
};

// The drag surface and the close mark. Any button pressed on the surface drags the window,
// the grabbed point staying under the pointer, until that button is released, the window
// loses the mouse or hides; every press on the surface grabs the window afresh where the
// pointer is. A left click on the close mark (press and release over it) hides the window.
class PointerTracker {
 public:
  // A button went down over `area`, with the pointer at `pointer` and the window's top left
  // corner at `window`, both in screen pixels.
  PointerAction Press(PointerButton button, WindowArea area, ScreenPoint pointer,
                      ScreenPoint window);
  PointerAction Move(ScreenPoint pointer) const;
  PointerAction Release(PointerButton button, WindowArea area);
  // The mouse went elsewhere (another window took it): a drag ends without a release.
  void CaptureLost() { dragging_ = false; }
  // The window hid: no release will come for a press made on it.
  void WindowHidden() {
    dragging_ = false;
    closeMarkPressed_ = false;
  }

  bool Dragging() const { return dragging_; }

 private:
  bool dragging_ = false;
  PointerButton dragButton_ = PointerButton::Left;
  ScreenPoint pressPointer_{0, 0};
  // Where the window was at the press: window moves are asynchronous on some window systems,
  // so positions are worked out from there, not from where the window is now.
  ScreenPoint pressWindow_{0, 0};
  bool closeMarkPressed_ = false;
};

}  // namespace zelvan
