// Holds Alt+Space on the X server as a window manager does, until it is ended: the desktop
// tests' other client that has the key first. Prints "held" once the grab is made.
// Exit status 1: the key was already taken; 2: no X display.

#include <X11/keysym.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
      xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
      xcb_key_symbols_get_keycode(symbols.get(), XK_space), &std::free);
  if (!codes || codes.get()[0] == XCB_NO_SYMBOL) return 2;
  xcb_generic_error_t* error = xcb_request_check(
      connection, xcb_grab_key_checked(connection, 0, root, XCB_MOD_MASK_1, codes.get()[0],
                                       XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  if (error != nullptr) {
    std::fprintf(stderr, "Alt+Space is taken (X error %d)\n", error->error_code);
    std::free(error);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  // The grab lasts as long as the connection: wait on it until the server or a signal ends it.
  while (xcb_generic_event_t* event = xcb_wait_for_event(connection)) std::free(event);
  xcb_disconnect(connection);
  return 0;
}
