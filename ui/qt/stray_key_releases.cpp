/*
 * Watches raw X11 key events before Qt handles them, remembers which window got each key's press,
 * and swallows a release unless it reaches that same window while it still shows.
 */
#include "ui/qt/stray_key_releases.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QWindow>

#include <utility>

#include <xcb/xcb.h>

namespace zelvan {

namespace {

bool QtWindowShows(std::uint32_t id) {
  for (const QWindow* window : QGuiApplication::topLevelWindows()) {
    // handle() is tested first because winId() would create a native window where there is none
    // yet.
    if (window->handle() && window->winId() == id) return window->isVisible();
  }
  return false;
}

}  // namespace

StrayKeyReleases::StrayKeyReleases(ShownTest shown)
    : shown_(shown ? std::move(shown) : ShownTest(QtWindowShows)) {}

bool StrayKeyReleases::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  const auto type = static_cast<std::uint8_t>(event->response_type & ~0x80);
  if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return false;
  // A press and a release share one layout.
  const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
  if (type == XCB_KEY_PRESS) {
    pressedIn_[key->detail] = key->event;
    return false;
  }
  const auto press = pressedIn_.find(key->detail);
  const bool samePlace = press != pressedIn_.end() && press->second == key->event;
  // A press covers one release: a second one without a new press is dropped.
  if (press != pressedIn_.end()) pressedIn_.erase(press);
  // True stops the event: key 36 pressed in window 5 and released in window 9 never reaches Qt.
  return !samePlace || !shown_(key->event);
}

}  // namespace zelvan
