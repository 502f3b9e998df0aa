#include "ui/window_drag.h"

#include <gtest/gtest.h>

#include "ui/window_layout.h"

namespace zelvan {
namespace {

TEST(WindowDrag, GrabbedPointStaysUnderThePointer) {
  WindowDrag drag;
  EXPECT_FALSE(drag.MouseMove(10, 10, {100, 100}));
  drag.MouseDown(20, 5);
  // The pointer moves 30 right and 7 up: so does the window, even past the screen's edge.
  EXPECT_EQ(drag.MouseMove(50, -2, {100, 100}), (ScreenPoint{130, 93}));
  EXPECT_EQ(drag.MouseMove(20, 5, {-500, -400}), (ScreenPoint{-500, -400}));
  drag.MouseUp();
  EXPECT_FALSE(drag.MouseMove(60, 60, {130, 93}));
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
  const auto list = layout::Scale(layout::kList, 96);
  EXPECT_EQ(list.left, 4);
  EXPECT_EQ(list.width, 385);
  EXPECT_TRUE(layout::kShape1.Contains(0, 239));
  EXPECT_FALSE(layout::kShape1.Contains(0, 240));  // the bottom row is no drag surface
}

}  // namespace
}  // namespace zelvan
