/*
 * Maps a point to a window area, and a run of press, move and release events to window actions. A
 * press on the drag surface stores where the pointer and the window were; moves are measured from
 * those two points until the same button comes up.
 */
#include "ui/pointer_tracker.h"

#include <initializer_list>

namespace zelvan {

WindowArea AreaAt(int x, int y, int dpi) {
  // The order settles overlaps: the close mark is tested first, and the list and the box come
  // before the drag surface.
  if (layout::Scale(layout::kCloseMark, dpi).Contains(x, y)) return WindowArea::CloseMark;
  for (const layout::Rect& control : {layout::kSuggestionList, layout::kCommandBox}) {
    if (layout::Scale(control, dpi).Contains(x, y)) return WindowArea::Elsewhere;
  }
  if (layout::Scale(layout::kDragSurface, dpi).Contains(x, y)) return WindowArea::DragSurface;
  return WindowArea::Elsewhere;
}

PointerAction PointerTracker::Press(PointerButton button, WindowArea area, ScreenPoint pointer,
                                    ScreenPoint window) {
  if (area == WindowArea::CloseMark) {
    closeMarkPressed_ = button == PointerButton::Left;
    return {};
  }
  if (area != WindowArea::DragSurface) return {};
  pressPointer_ = pointer;
  pressWindow_ = window;
  // Another button while the drag's own is held leaves the drag to that one; the same button
  // pressed again means its release went elsewhere, so the drag starts anew.
  if (dragging_ && button != dragButton_) return {};
  dragging_ = true;
  dragButton_ = button;
  return {PointerAction::Kind::StartDrag};
}

PointerAction PointerTracker::Move(ScreenPoint pointer) const {
  if (!dragging_) return {};
  // Pressed at (500, 300) with the window at (400, 200), a pointer now at (520, 310) puts the
  // window at (420, 210).
  return {
      PointerAction::Kind::MoveWindowTo,
      {pressWindow_.x + pointer.x - pressPointer_.x, pressWindow_.y + pointer.y - pressPointer_.y}};
}

PointerAction PointerTracker::Release(PointerButton button, WindowArea area) {
  // Cleared on every release, whichever button it is, so a press on the mark counts for the next
  // release alone.
  const bool closeMarkPressed = closeMarkPressed_;
  closeMarkPressed_ = false;
  if (dragging_) {
    if (button != dragButton_) return {};
    dragging_ = false;
    return {PointerAction::Kind::EndDrag};
  }
  if (closeMarkPressed && button == PointerButton::Left && area == WindowArea::CloseMark) {
    return {PointerAction::Kind::HideWindow};
  }
  return {};
}

}  // namespace zelvan
