#pragma once

#include <string>

namespace zelvan {

// The desktops whose ways to a key of one's own the failure report names.
enum class DesktopKind { Linux, Windows };

// The text of the box that says Alt+Space could not be had: the Russian sentence the launcher
// has always said, then, in English, that the key is taken and how to bring Zelvan up instead.
std::string HotKeyFailureText(DesktopKind desktop, bool trayIconShown);

}  // namespace zelvan
