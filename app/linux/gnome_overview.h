#pragma once

#include <QDBusConnection>

#include <functional>

namespace zelvan {

// Asks GNOME Shell to leave its Overview, where a window that shows stays unseen behind it and
// the keys typed go to the Overview's search; `left` runs once the shell has answered, so that
// the window may ask for the keyboard again. Nothing waits for the answer; where no shell
// answers, or it refuses, `left` is not called.
void LeaveGnomeOverview(const QDBusConnection& bus, std::function<void()> left);

}  // namespace zelvan
