#pragma once

#include <optional>
#include <vector>

#include "ui/pointer_tracker.h"
#include "ui/window_layout.h"

namespace zelvan::placement {

// One connected monitor, in the coordinates the program places its windows in: the whole of
// it, and the part that panels and taskbars leave to windows.
struct Monitor {
  layout::Rect area;
  layout::Rect workArea;
};

// The monitors, the primary first, and where the pointer is.
struct Screens {
  std::vector<Monitor> monitors;
  ScreenPoint pointer;
};

// The launcher window's size and where its command box lies in it.
struct WindowShape {
  int width;
  int height;
  layout::Rect commandBox;
};

// The top left corner that centres a box of this size on `area`; a box larger than the area
// starts at its top left corner.
layout::Origin CentredIn(const layout::Rect& area, int width, int height);

// Where the window goes when it is shown: `lastShown` (its place from the last show, none at
// the first show in a run) as long as some of its command box would lie on a monitor; else
// centred on the work area of the monitor that holds the pointer (the nearest when none does).
layout::Origin WindowOrigin(const Screens& screens, const WindowShape& shape,
                            std::optional<layout::Origin> lastShown);

// The work area of the monitor that holds the most of `window` (the nearest when none does):
// where the program's message boxes go. None without monitors.
std::optional<layout::Rect> WorkAreaUnder(const std::vector<Monitor>& monitors,
                                          const layout::Rect& window);

}  // namespace zelvan::placement
