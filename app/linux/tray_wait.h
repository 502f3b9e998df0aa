#pragma once

#include <QDeadlineTimer>

#include <chrono>
#include <functional>

namespace zelvan {

// Whether there is a tray, given a few seconds from the start to come: a session may start its
// panel after the launcher, and a tray that comes then still takes the icon.
class TrayWait {
 public:
  // `patience` counts from now, the program's start.
  explicit TrayWait(std::chrono::milliseconds patience) : deadline_(patience) {}

  // A tray shows icons now: an XEmbed tray holds its selection, or a StatusNotifierItem host
  // is registered with the watcher.
  static bool TrayThere();

  // Calls `known` once TrayThere, or once the patience is spent: at once where a tray is there
  // already (or the patience is spent), else from the event loop. Nothing else waits meanwhile.
  void WhenKnown(std::function<void()> known) const;

 private:
  QDeadlineTimer deadline_;
};

}  // namespace zelvan
