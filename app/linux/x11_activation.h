#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

namespace zelvan {

// Asks the X11 window manager to give `window` the keyboard for the user's action at server
// time `time` (0 when it is not known), as a pager would: the window's user time and the
// _NET_ACTIVE_WINDOW request carry that time, so that focus-stealing prevention sees a fresh
// action and not the last event the program happened to read. A start-up notification id,
// when one came, is put on the window (the desktop then activates it for that launch) and its
// sequence ended; a show without one takes away the id an earlier show put there. Without a window
// manager the input focus is set directly. Nothing happens without an X11 connection.
void ActivateX11Window(QWidget& window, std::uint32_t time, const std::string& startupId);

// Whether the X server's input focus is on `window` or inside it.
bool X11WindowHasFocus(QWidget& window);

// Whether the program talks to an X server (also through XWayland).
bool OnX11();

}  // namespace zelvan
