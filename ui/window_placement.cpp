/*
 * Chooses screen positions by plain arithmetic on rectangles, from the monitors and pointer the
 * caller passes in; nothing is kept between calls. Shared area decides whether a rectangle is on a
 * monitor, and squared distance from a point picks one when that test finds none. Monitors are
 * compared by their whole area, but new positions are centred on the work area.
 */
#include "ui/window_placement.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace zelvan::placement {

namespace {

std::int64_t OverlapArea(const layout::Rect& a, const layout::Rect& b) {
  const std::int64_t width =
      std::int64_t{std::min(a.left + a.width, b.left + b.width)} - std::max(a.left, b.left);
  const std::int64_t height =
      std::int64_t{std::min(a.top + a.height, b.top + b.height)} - std::max(a.top, b.top);
  // Both sides are tested because rectangles apart on both axes give two negatives, whose product
  // would be positive; edges that merely touch give 0.
  return width > 0 && height > 0 ? width * height : 0;
}

// How far the point lies outside the rectangle, squared; 0 inside it.
std::int64_t DistanceSquared(const layout::Rect& rect, ScreenPoint point) {
  const auto outside = [](int value, int low, int length) -> std::int64_t {
    if (value < low) return std::int64_t{low} - value;
    // The last pixel inside is low + length - 1: with low 0 and length 1920, 1919 gives 0 and 1920
    // gives 1.
    if (value >= low + length) return std::int64_t{value} - (low + length - 1);
    return 0;
  };
  const std::int64_t dx = outside(point.x, rect.left, rect.width);
  const std::int64_t dy = outside(point.y, rect.top, rect.height);
  return dx * dx + dy * dy;
}

// The monitor nearest the point (the one that holds it, if any); the first of equals.
const Monitor* NearestTo(const std::vector<Monitor>& monitors, ScreenPoint point) {
  const Monitor* nearest = nullptr;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  for (const Monitor& monitor : monitors) {
    const std::int64_t distance = DistanceSquared(monitor.area, point);
    if (distance < best) {
      best = distance;
      nearest = &monitor;
    }
  }
  return nearest;
}

}  // namespace

layout::Origin CentredIn(const layout::Rect& area, int width, int height) {
  const layout::Origin inside = layout::CentredOrigin(area.width, area.height, width, height);
  // CentredOrigin counts from 0, so the area's corner is added: width 491 in an area with left
  // 1920 and width 1920 gives 1920 + 714 = 2634.
  return {area.left + inside.left, area.top + inside.top};
}

layout::Origin WindowOrigin(const Screens& screens, const WindowShape& shape,
                            std::optional<layout::Origin> lastShown) {
  if (lastShown) {
    const layout::Rect box{lastShown->left + shape.commandBox.left,
                           lastShown->top + shape.commandBox.top, shape.commandBox.width,
                           shape.commandBox.height};
    // One shared pixel keeps the old place, even behind a taskbar, since the whole area is tested.
    const bool seen = std::any_of(screens.monitors.begin(), screens.monitors.end(),
                                  [&](const Monitor& m) { return OverlapArea(m.area, box) > 0; });
    if (seen) return *lastShown;
  }
  const Monitor* monitor = NearestTo(screens.monitors, screens.pointer);
  if (!monitor) return lastShown.value_or(layout::Origin{0, 0});
  return CentredIn(monitor->workArea, shape.width, shape.height);
}

std::optional<layout::Rect> WorkAreaUnder(const std::vector<Monitor>& monitors,
                                          const layout::Rect& window) {
  const Monitor* under = nullptr;
  std::int64_t most = 0;
  for (const Monitor& monitor : monitors) {
    const std::int64_t overlap = OverlapArea(monitor.area, window);
    // Starting at 0 with a strict comparison leaves `under` null when nothing overlaps, so the
    // window's centre point decides below; on a tie the earlier monitor stays.
    if (overlap > most) {
      most = overlap;
      under = &monitor;
    }
  }
  if (!under) {
    under = NearestTo(monitors, {window.left + window.width / 2, window.top + window.height / 2});
  }
  if (!under) return std::nullopt;
  return under->workArea;
}

}  // namespace zelvan::placement
