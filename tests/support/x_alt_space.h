// What the desktop tests' X helpers share: a connection and a passive grab of Alt+Space on
// the root window, as window managers and the launcher make it.
#pragma once

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zelvan::test {

struct AltSpaceGrab {
  xcb_connection_t* connection = nullptr;
  xcb_window_t root = 0;
  xcb_keycode_t space = 0;
  int errorCode = 0;  // the X error of the grab; 0 when it was made
};

// Connects and tries the grab. Returns false, having said why, when there is no display or no
// space key; the caller then exits with status 2.
inline bool TryAltSpaceGrab(AltSpaceGrab& grab) {
  grab.connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(grab.connection)) {
    std::fprintf(stderr, "no X display\n");
    return false;
  }
  grab.root = xcb_setup_roots_iterator(xcb_get_setup(grab.connection)).data->root;
  std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
      xcb_key_symbols_alloc(grab.connection), &xcb_key_symbols_free);
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
      xcb_key_symbols_get_keycode(symbols.get(), XK_space), &std::free);
  if (!codes || codes.get()[0] == XCB_NO_SYMBOL) return false;
  grab.space = codes.get()[0];
  // The plain Alt+Space grab is the one every holder makes; the lock variants follow it.
  xcb_generic_error_t* error = xcb_request_check(
      grab.connection, xcb_grab_key_checked(grab.connection, 0, grab.root, XCB_MOD_MASK_1,
                                            grab.space, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  grab.errorCode = error != nullptr ? error->error_code : 0;
  std::free(error);
  return true;
}

}  // namespace zelvan::test
