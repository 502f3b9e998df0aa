#pragma once

#include <chrono>
#include <functional>

namespace zelvan {

// Runs `next` from the event loop once the tray icon just shown has been painted in the tray,
// so that what start-up does after it never holds the icon back. Where the icon is no window of
// this program (no tray yet, or a host that draws it from its image) it runs at once, and after
// `patience` at the latest, for a tray that never shows it.
void WhenTrayIconShown(std::function<void()> next, std::chrono::milliseconds patience);

}  // namespace zelvan
