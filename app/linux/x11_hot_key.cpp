/*
 * Grabs Alt+Space on the X11 root window through XCB and turns its presses into calls of the
 * stored callback. Register looks up the key code, takes one grab for each lock state and then
 * installs the object as a native event filter. The filter relies on the key code and the ignored
 * modifier mask that Register leaves behind. Ungrab gives back the recorded grabs, both when
 * Register fails halfway and on destruction.
 */
#include "app/linux/x11_hot_key.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <cstdlib>
#include <memory>

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace zelvan {

namespace {

xcb_connection_t* Connection() {
  const auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 ? x11->connection() : nullptr;
}

xcb_window_t RootWindow(xcb_connection_t* connection) {
  // The root of the first screen in the server's setup; grabs and ungrabs must name the same one.
  return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

// The modifier bit that NumLock sets, found in the server's modifier map.
unsigned NumLockMask(xcb_connection_t* connection) {
  std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
      xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> numLock(
      xcb_key_symbols_get_keycode(symbols.get(), XK_Num_Lock), &std::free);
  std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
      xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr),
      &std::free);
  if (!numLock || !map) return 0;
  const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(map.get());
  const int perModifier = map->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int i = 0; i < perModifier; ++i) {
      // The map is a flat table, one row of perModifier codes for each modifier. With 4 codes a
      // row, a match at index 17 is row 4, so the mask is 1 << 4 = 16.
      if (codes[modifier * perModifier + i] == *numLock) return 1u << modifier;
    }
  }
  return 0;
}

}  // namespace

X11HotKey::~X11HotKey() { Ungrab(); }

bool X11HotKey::Register() {
  xcb_connection_t* connection = Connection();
  if (!connection) return false;

  std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
      xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> space(
      xcb_key_symbols_get_keycode(symbols.get(), XK_space), &std::free);
  if (!space || *space == XCB_NO_SYMBOL) return false;
  keycode_ = *space;

  const unsigned numLock = NumLockMask(connection);
  ignoredModifiers_ = numLock | XCB_MOD_MASK_LOCK;
  const xcb_window_t root = RootWindow(connection);
  bool allGrabbed = true;
  // A grab matches its modifiers exactly, so each lock state needs its own. When numLock is 0 the
  // list repeats itself, and grabbing again from the same client succeeds.
  for (unsigned extra : {0u, unsigned{XCB_MOD_MASK_LOCK}, numLock, numLock | XCB_MOD_MASK_LOCK}) {
    const unsigned modifiers = XCB_MOD_MASK_1 | extra;
    const xcb_void_cookie_t cookie = xcb_grab_key_checked(
        connection, 1, root, static_cast<uint16_t>(modifiers), static_cast<xcb_keycode_t>(keycode_),
        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
    if (xcb_generic_error_t* error = xcb_request_check(connection, cookie)) {
      std::free(error);
      allGrabbed = false;
    } else {
      grabbedModifiers_.push_back(modifiers);
    }
  }
  if (!allGrabbed) {
    Ungrab();  // all or nothing: a half-held key would fire in some lock states only
    return false;
  }
  QCoreApplication::instance()->installNativeEventFilter(this);
  return true;
}

void X11HotKey::Ungrab() {
  // With no grabs recorded this returns early, so it may run again after a failed Register.
  xcb_connection_t* connection = grabbedModifiers_.empty() ? nullptr : Connection();
  if (!connection) return;
  const xcb_window_t root = RootWindow(connection);
  for (unsigned modifiers : grabbedModifiers_) {
    xcb_ungrab_key(connection, static_cast<xcb_keycode_t>(keycode_), root,
                   static_cast<uint16_t>(modifiers));
  }
  // XCB buffers requests; the flush sends the ungrabs now.
  xcb_flush(connection);
  grabbedModifiers_.clear();
}

bool X11HotKey::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t") return false;
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  if ((event->response_type & ~0x80) != XCB_KEY_PRESS) return false;
  const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
  // Drops the lock bits, and the mouse button bits above 0xFF. With NumLock at 16,
  // Alt+NumLock+CapsLock is 26, and clearing 18 leaves 8, Alt alone; Shift held too would leave 9
  // and be refused.
  const unsigned state = press->state & ~ignoredModifiers_ & 0xFF;
  if (press->detail != keycode_ || state != XCB_MOD_MASK_1) return false;
  pressed_(press->time);
  // True ends Qt's handling of this event.
  return true;
}

}  // namespace zelvan
