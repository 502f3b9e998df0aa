#include "ui/pointer_tracker.h"

#include <gtest/gtest.h>

#include "ui/window_layout.h"

namespace zelvan {
namespace {

using Kind = PointerAction::Kind;

PointerAction MoveTo(int x, int y) { return {Kind::MoveWindowTo, {x, y}}; }

TEST(PointerTracker, GrabbedPointStaysUnderThePointer) {
  PointerTracker pointer;
  EXPECT_EQ(pointer.Move({10, 10}), PointerAction{});
  EXPECT_EQ(pointer.Press(PointerButton::Right, WindowArea::DragSurface, {120, 105}, {100, 100}),
            PointerAction{Kind::StartDrag});
  // The pointer moves 30 right and 7 up: so does the window, even past the screen's edge,
  // worked out from the press whether or not the window has got there yet.
  EXPECT_EQ(pointer.Move({150, 98}), MoveTo(130, 93));
  EXPECT_EQ(pointer.Move({-380, -295}), MoveTo(-400, -300));
  EXPECT_EQ(pointer.Move({120, 105}), MoveTo(100, 100));
}

TEST(PointerTracker, OnlyTheButtonThatStartedTheDragEndsIt) {
  PointerTracker pointer;
  pointer.Press(PointerButton::Left, WindowArea::DragSurface, {10, 10}, {0, 0});
  // Another button pressed meanwhile neither restarts the drag nor ends it.
  EXPECT_EQ(pointer.Press(PointerButton::Right, WindowArea::DragSurface, {50, 50}, {40, 40}),
            PointerAction{});
  EXPECT_EQ(pointer.Release(PointerButton::Right, WindowArea::DragSurface), PointerAction{});
  EXPECT_EQ(pointer.Move({20, 20}), MoveTo(10, 10));
  // The release ends the drag wherever it happens.
  EXPECT_EQ(pointer.Release(PointerButton::Left, WindowArea::Elsewhere),
            PointerAction{Kind::EndDrag});
  EXPECT_EQ(pointer.Move({30, 30}), PointerAction{});
}

// A drag cut short (its release went to no one) leaves nothing behind: the next press on the
// surface grabs the window where the pointer is then.
TEST(PointerTracker, EveryPressTakesTheGrabPointAfresh) {
  PointerTracker pointer;
  pointer.Press(PointerButton::Left, WindowArea::DragSurface, {110, 105}, {100, 100});
  EXPECT_EQ(pointer.Move({150, 125}), MoveTo(140, 120));
  // The same button again: its release never came.
  EXPECT_EQ(pointer.Press(PointerButton::Left, WindowArea::DragSurface, {400, 300}, {140, 120}),
            PointerAction{Kind::StartDrag});
  EXPECT_EQ(pointer.Move({410, 305}), MoveTo(150, 125));
  // Another button while the drag lasts takes the grab point too, and the drag stays the first
  // button's.
  EXPECT_EQ(pointer.Press(PointerButton::Right, WindowArea::DragSurface, {600, 500}, {150, 125}),
            PointerAction{});
  EXPECT_EQ(pointer.Move({610, 500}), MoveTo(160, 125));
  EXPECT_EQ(pointer.Release(PointerButton::Right, WindowArea::DragSurface), PointerAction{});
  EXPECT_EQ(pointer.Release(PointerButton::Left, WindowArea::DragSurface),
            PointerAction{Kind::EndDrag});
}

// Hiding the window ends a drag, as losing the mouse does: the release goes to no one.
TEST(PointerTracker, HidingTheWindowEndsTheDragAndTheCloseMarkPress) {
  PointerTracker pointer;
  pointer.Press(PointerButton::Left, WindowArea::DragSurface, {110, 105}, {100, 100});
  pointer.Move({310, 205});
  pointer.WindowHidden();
  EXPECT_FALSE(pointer.Dragging());
  EXPECT_EQ(pointer.Move({320, 215}), PointerAction{});
  EXPECT_EQ(pointer.Press(PointerButton::Left, WindowArea::DragSurface, {320, 215}, {300, 200}),
            PointerAction{Kind::StartDrag});
  EXPECT_EQ(pointer.Move({330, 225}), MoveTo(310, 210));

  PointerTracker mark;
  mark.Press(PointerButton::Left, WindowArea::CloseMark, {0, 0}, {0, 0});
  mark.WindowHidden();
  EXPECT_EQ(mark.Release(PointerButton::Left, WindowArea::CloseMark), PointerAction{});
}

TEST(PointerTracker, LosingTheMouseEndsTheDrag) {
  PointerTracker pointer;
  pointer.Press(PointerButton::Middle, WindowArea::DragSurface, {10, 10}, {0, 0});
  pointer.CaptureLost();
  EXPECT_FALSE(pointer.Dragging());
  EXPECT_EQ(pointer.Move({30, 30}), PointerAction{});
  EXPECT_EQ(pointer.Release(PointerButton::Middle, WindowArea::DragSurface), PointerAction{});
}

struct CloseMarkCase {
  const char* name;
  PointerButton button;
  WindowArea pressedOver;
  WindowArea releasedOver;
  bool hides;
};

void PrintTo(const CloseMarkCase& c, std::ostream* os) { *os << c.name; }

class CloseMarkClick : public ::testing::TestWithParam<CloseMarkCase> {};

TEST_P(CloseMarkClick, HidesOnlyOnALeftPressAndReleaseOverTheMark) {
  const CloseMarkCase& c = GetParam();
  PointerTracker pointer;
  pointer.Press(c.button, c.pressedOver, {0, 0}, {0, 0});
  EXPECT_EQ(pointer.Dragging(), c.pressedOver == WindowArea::DragSurface);
  const PointerAction released = pointer.Release(c.button, c.releasedOver);
  EXPECT_EQ(released.kind == Kind::HideWindow, c.hides);
  // The press is used up by its release.
  EXPECT_EQ(pointer.Release(c.button, c.releasedOver), PointerAction{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CloseMarkClick,
    ::testing::Values(CloseMarkCase{"Left", PointerButton::Left, WindowArea::CloseMark,
                                    WindowArea::CloseMark, true},
                      CloseMarkCase{"Right", PointerButton::Right, WindowArea::CloseMark,
                                    WindowArea::CloseMark, false},
                      CloseMarkCase{"ReleasedAway", PointerButton::Left, WindowArea::CloseMark,
                                    WindowArea::DragSurface, false},
                      CloseMarkCase{"PressedElsewhere", PointerButton::Left, WindowArea::Elsewhere,
                                    WindowArea::CloseMark, false}),
    [](const auto& info) { return info.param.name; });

TEST(PointerTracker, AreasOfTheWindow) {
  EXPECT_EQ(AreaAt(485, 5, 120), WindowArea::CloseMark);  // on the surface, the mark wins
  EXPECT_EQ(AreaAt(0, 239, 120), WindowArea::DragSurface);
  EXPECT_EQ(AreaAt(0, 240, 120), WindowArea::Elsewhere);  // the bottom row is no drag surface
  EXPECT_EQ(AreaAt(388, 3, 96), WindowArea::CloseMark);   // scaled with the screen
  // The black lines around the list and the box are theirs: no drag starts on them.
  struct Point {
    int x, y, dpi;
    WindowArea area;
  };
  for (const Point& p :
       {Point{5, 16, 120, WindowArea::Elsewhere},     // list, top left
        Point{485, 205, 120, WindowArea::Elsewhere},  // list, bottom right
        Point{4, 16, 120, WindowArea::DragSurface},   // left of the list
        Point{486, 100, 120, WindowArea::DragSurface},
        Point{100, 206, 120, WindowArea::DragSurface},  // between list and box
        Point{5, 210, 120, WindowArea::Elsewhere},      // box, top left
        Point{484, 232, 120, WindowArea::Elsewhere},    // box, bottom right
        Point{485, 220, 120, WindowArea::DragSurface},
        Point{100, 233, 120, WindowArea::DragSurface},  // below the box
        Point{4, 13, 96, WindowArea::Elsewhere},        // list at 96 dpi
        Point{3, 13, 96, WindowArea::DragSurface}, Point{388, 164, 96, WindowArea::Elsewhere},
        Point{389, 100, 96, WindowArea::DragSurface}}) {
    EXPECT_EQ(AreaAt(p.x, p.y, p.dpi), p.area) << p.x << "," << p.y << " at " << p.dpi;
  }
}

TEST(WindowLayout, FirstShowIsCentredAndNeverNegative) {
  EXPECT_EQ(layout::CentredOrigin(1280, 800, 393, 193), (layout::Origin{443, 303}));
  EXPECT_EQ(layout::CentredOrigin(2560 + 1280, 1024, 491, 241), (layout::Origin{1674, 391}));
  EXPECT_EQ(layout::CentredOrigin(300, 100, 491, 241), (layout::Origin{0, 0}));
}

TEST(WindowLayout, ScalesInProportion) {
  EXPECT_EQ(layout::Scale(491, 120), 491);
  EXPECT_EQ(layout::Scale(491, 96), 393);
  EXPECT_EQ(layout::Scale(491, 240), 982);
  const auto list = layout::Scale(layout::kSuggestionList, 96);
  EXPECT_EQ(list.left, 4);
  EXPECT_EQ(list.width, 385);
}

}  // namespace
}  // namespace zelvan
