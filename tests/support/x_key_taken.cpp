// Says whether another X client holds a passive grab on Alt+Space: tries the grab itself.
// Exit status 0: taken; 1: free; 2: no X display. A test checks it after the launcher started.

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
  const xcb_keycode_t space = codes.get()[0];
  // The plain Alt+Space grab is the one every holder makes; the lock variants follow it.
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_grab_key_checked(connection, 0, root, XCB_MOD_MASK_1, space,
                                                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
  const bool taken = error != nullptr && error->error_code == XCB_ACCESS;
  std::free(error);
  if (!taken) xcb_ungrab_key(connection, space, root, XCB_MOD_MASK_1);
  xcb_disconnect(connection);
  std::printf(taken ? "taken\n" : "free\n");
  return taken ? 0 : 1;
}
