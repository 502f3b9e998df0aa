#pragma once

#include <QDBusConnection>

#include <functional>

namespace zelvan {

// Asks GNOME Shell to leave its Overview, where a window that shows stays unseen behind it and
// the keys typed go to the Overview's search; `left` runs once the shell says the Overview is
// gone, so that the window may ask for the keyboard again: the shell activates no window while
// the Overview holds the keyboard. Nothing waits meanwhile; where the Overview was not open, or
// no shell answers within a few seconds, `left` is not called.
void LeaveGnomeOverview(const QDBusConnection& bus, std::function<void()> left);

}  // namespace zelvan
