/*
 * Checks where the launcher-sized window is put on layouts of one, two or three monitors, and on
 * none. Tables of plain values feed two parameterized suites, one calling WindowOrigin and one
 * calling WorkAreaUnder, while a last test calls CentredIn directly. No real screen is read:
 * monitors, pointer and earlier position all come from the case, so the results don't depend on
 * the machine. The cases share the constant window shape and primary monitor, and expected
 * positions are worked out from those numbers, so changing either constant means recomputing the
 * tables.
 */
#include "ui/window_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zelvan::placement {
namespace {

using layout::Origin;
using layout::Rect;

// The window at 96 pixels per inch: 393 x 193, its command box at 4, 168, 384 x 18.
const WindowShape kShape{393, 193, layout::Scale(layout::kCommandBox, 96)};

// For a monitor without a taskbar or panel, the area a window may be centred in equals the full
// area.
Monitor Whole(Rect area) { return {area, area}; }

// A 1920 x 1080 primary monitor with a taskbar of 40 along its bottom.
const Monitor kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};

// One call of WindowOrigin and its answer. The list of monitors may be empty, and coordinates may
// be negative, since a monitor can lie left of or above the primary one.
struct PlacementCase {
  std::string name;
  std::vector<Monitor> monitors;
  ScreenPoint pointer;
  // Empty stands for a first show, which centres the window; a value is the place it had before,
  // kept or dropped depending on the monitors.
  std::optional<Origin> lastShown;
  Origin expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Failures then show the case's name instead of a dump of its bytes.
void PrintTo(const PlacementCase& c, std::ostream* out) { *out << c.name; }

class WindowOriginTest : public testing::TestWithParam<PlacementCase> {};

TEST_P(WindowOriginTest, PlacesTheWindow) {
  const PlacementCase& c = GetParam();
  const Origin origin = WindowOrigin({c.monitors, c.pointer}, kShape, c.lastShown);
  // Comparing the coordinates one by one lets a failure tell which axis is off.
  EXPECT_EQ(origin.left, c.expected.left);
  EXPECT_EQ(origin.top, c.expected.top);
}

// The first case gives (1920 - 393) / 2 = 763 and (1040 - 193) / 2 = 423, halves dropped. Right
// edges are exclusive: x 1919 is on the primary, 1920 on its neighbour. The command box starts 4
// in and 168 down, so a last left of 1915 leaves its column 1919 visible and is kept, while 1916
// puts it at 1920 and recentres. Visibility counts the whole monitor, taskbar included: a top of
// 902 puts the box at 1070, below the work area's end at 1040, yet the place is kept.
INSTANTIATE_TEST_SUITE_P(
    MonitorLayouts, WindowOriginTest,
    testing::Values(
        // First shows: centred on the work area of the pointer's monitor.
        PlacementCase{"OneMonitorWithoutItsTaskbar", {kPrimary}, {5, 5}, {}, {763, 423}},
        PlacementCase{"RightOfPrimary",
                      {kPrimary, Whole({1920, 0, 1280, 1024})},
                      {2500, 500},
                      {},
                      {2363, 415}},
        PlacementCase{"PointerOnPrimaryBesideAnother",
                      {kPrimary, Whole({1920, 0, 1280, 1024})},
                      {1919, 1079},
                      {},
                      {763, 423}},
        PlacementCase{"LeftOfPrimary",
                      {kPrimary, Whole({-1280, 0, 1280, 1024})},
                      {-600, 300},
                      {},
                      {-837, 415}},
        PlacementCase{"AbovePrimary",
                      {kPrimary, {{0, -1024, 1280, 1024}, {0, -1024, 1280, 994}}},
                      {100, -1},
                      {},
                      {443, -624}},
        PlacementCase{"MiddleOfThree",
                      {kPrimary, Whole({1920, 0, 1920, 1080}), Whole({3840, 0, 1920, 1080})},
                      {1920, 0},
                      {},
                      {2683, 443}},
        PlacementCase{"FarOfThree",
                      {kPrimary, Whole({1920, 0, 1920, 1080}), Whole({3840, 0, 1920, 1080})},
                      {5759, 1079},
                      {},
                      {4603, 443}},
        PlacementCase{"PanelOnTheLeftOfTheSecond",
                      {kPrimary, {{1920, 0, 1920, 1080}, {1968, 0, 1872, 1080}}},
                      {3000, 500},
                      {},
                      {1968 + 739, 443}},
        // A 2x laptop screen of 2560 x 1440 left of a 1x monitor: Qt's device-independent
        // pixels leave a gap between them.
        PlacementCase{"TwiceTheScaleWithAGapAfterIt",
                      {{{0, 0, 1280, 720}, {0, 0, 1280, 690}}, Whole({2560, 0, 1920, 1080})},
                      {640, 360},
                      {},
                      {443, 248}},
        PlacementCase{"PointerInTheGapGoesToTheNearest",
                      {Whole({0, 0, 1280, 720}), Whole({2560, 0, 1920, 1080})},
                      {2000, 100},
                      {},
                      {3323, 443}},
        PlacementCase{"PointerOffEveryMonitor",
                      {kPrimary, Whole({1920, 0, 1280, 1024})},
                      {-50, 2000},
                      {},
                      {763, 423}},
        PlacementCase{"WorkAreaSmallerThanTheWindow",
                      {kPrimary, {{1920, 0, 800, 600}, {1920, 30, 300, 150}}},
                      {2000, 100},
                      {},
                      {1920, 30}},
        PlacementCase{"NoMonitorAtAll", {}, {10, 10}, {}, {0, 0}},
        // Later shows keep the last place while some of the command box is on a monitor.
        PlacementCase{"KeptOnItsMonitor", {kPrimary}, {1500, 900}, Origin{100, 100}, {100, 100}},
        PlacementCase{"KeptOnTheSecond",
                      {kPrimary, Whole({1920, 0, 1280, 1024})},
                      {5, 5},
                      Origin{2400, 700},
                      {2400, 700}},
        PlacementCase{
            "DraggedPartlyOffTheBottomLeft", {kPrimary}, {5, 5}, Origin{-300, 900}, {-300, 900}},
        PlacementCase{"OnePixelOfTheBoxOnTheRightEdge",
                      {kPrimary},
                      {5, 5},
                      Origin{1920 - 5, 500},
                      {1915, 500}},
        PlacementCase{"BoxAcrossTheSeamOfTwo",
                      {kPrimary, Whole({-1280, 0, 1280, 1024})},
                      {5, 5},
                      Origin{-200, 1080 - 168 - 10},
                      {-200, 902}},
        PlacementCase{"BoxOffButTheTopStripOnTheBottomEdge",
                      {kPrimary},
                      {5, 5},
                      Origin{300, 1080 - 100},
                      {763, 423}},
        PlacementCase{
            "BoxJustTouchingTheRightEdge", {kPrimary}, {5, 5}, Origin{1920 - 4, 500}, {763, 423}},
        PlacementCase{"MonitorUnpluggedSinceTheLastShow",
                      {kPrimary},
                      {700, 300},
                      Origin{2363, 415},
                      {763, 423}},
        PlacementCase{"UnpluggedAndThePointerOnTheThird",
                      {kPrimary, Whole({3840, 0, 1920, 1080})},
                      {4000, 10},
                      Origin{2683, 443},
                      {4603, 443}},
        PlacementCase{"BoxInTheGapOfMixedScales",
                      {Whole({0, 0, 1280, 720}), Whole({2560, 0, 1920, 1080})},
                      {3000, 10},
                      Origin{1500, 300},
                      {3323, 443}},
        PlacementCase{"NoMonitorKeepsTheLastPlace", {}, {10, 10}, Origin{50, 60}, {50, 60}}),
    [](const testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// One call of WorkAreaUnder: the window is a full rectangle here, not just an origin, because the
// choice depends on how much of it each monitor holds.
struct WorkAreaCase {
  std::string name;
  std::vector<Monitor> monitors;
  Rect window;
  // Empty when there is no monitor to choose.
  std::optional<Rect> expected;
};

void PrintTo(const WorkAreaCase& c, std::ostream* out) { *out << c.name; }

class WorkAreaUnderTest : public testing::TestWithParam<WorkAreaCase> {};

TEST_P(WorkAreaUnderTest, FindsTheMonitorOfTheWindow) {
  const WorkAreaCase& c = GetParam();
  const std::optional<Rect> area = WorkAreaUnder(c.monitors, c.window);
  // Must be an ASSERT: it leaves the test on a mismatch, so neither optional is read below while
  // empty.
  ASSERT_EQ(area.has_value(), c.expected.has_value());
  // Both are empty here, which is the right answer for a case without monitors.
  if (!area) return;
  EXPECT_EQ(area->left, c.expected->left);
  EXPECT_EQ(area->top, c.expected->top);
  EXPECT_EQ(area->width, c.expected->width);
  EXPECT_EQ(area->height, c.expected->height);
}

// The strip of 24 along the top makes the work area differ from the full area, so returning the
// wrong one of the two would fail the cases.
const Monitor kRight{{1920, 0, 1280, 1024}, {1920, 24, 1280, 1000}};

// A window 393 wide at x 1800 has 120 columns on the primary and 273 on the second, which wins; at
// 1700 it is 220 against 173 and the primary wins. The even split puts 96 rows on each monitor, so
// the order of the list decides. At 3300 the window is past the second's right edge, 3200, and the
// nearest monitor is taken.
INSTANTIATE_TEST_SUITE_P(
    MonitorLayouts, WorkAreaUnderTest,
    testing::Values(
        WorkAreaCase{
            "WhollyOnTheSecond", {kPrimary, kRight}, {2000, 100, 393, 193}, kRight.workArea},
        WorkAreaCase{
            "MostlyOnTheSecond", {kPrimary, kRight}, {1800, 100, 393, 193}, kRight.workArea},
        WorkAreaCase{
            "MostlyOnThePrimary", {kPrimary, kRight}, {1700, 100, 393, 193}, kPrimary.workArea},
        WorkAreaCase{"EvenlySplitGoesToTheFirst",
                     {kPrimary, Whole({0, 1080, 1920, 1080})},
                     {100, 1080 - 96, 393, 192},
                     kPrimary.workArea},
        WorkAreaCase{"OffEveryMonitorGoesToTheNearest",
                     {kPrimary, kRight},
                     {3300, 200, 393, 193},
                     kRight.workArea},
        WorkAreaCase{"NoMonitor", {}, {0, 0, 393, 193}, std::nullopt}),
    [](const testing::TestParamInfo<WorkAreaCase>& info) { return info.param.name; });

// Half of the spare room is added to the area's own corner, which also holds for negative corners:
// -1280 + (1280 - 393) / 2 = -837. In the last line the spare room is negative on both axes, and
// the box starts at the corner instead of before it.
TEST(CentredIn, CentresOnTheAreaAndKeepsALargerBoxAtItsCorner) {
  EXPECT_EQ(CentredIn({1920, 24, 1280, 1000}, 393, 193), (Origin{2363, 427}));
  EXPECT_EQ(CentredIn({-1280, -1024, 1280, 1024}, 393, 193), (Origin{-837, -609}));
  EXPECT_EQ(CentredIn({100, 50, 300, 100}, 393, 193), (Origin{100, 50}));
}

}  // namespace
}  // namespace zelvan::placement
