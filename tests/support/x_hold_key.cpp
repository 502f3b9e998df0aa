// Holds Alt+Space on the X server as a window manager does, until it is ended: the desktop
// tests' other client that has the key first. Prints "held" once the grab is made.
// Exit status 1: the key was already taken; 2: no X display.

#include "support/x_alt_space.h"

int main() {
  zelvan::test::AltSpaceGrab grab;
  if (!zelvan::test::TryAltSpaceGrab(grab)) return 2;
  if (grab.errorCode != 0) {
    std::fprintf(stderr, "Alt+Space is taken (X error %d)\n", grab.errorCode);
    return 1;
  }
  std::printf("held\n");
  std::fflush(stdout);
  // The grab lasts as long as the connection: wait on it until the server or a signal ends it.
  while (xcb_generic_event_t* event = xcb_wait_for_event(grab.connection)) std::free(event);
  xcb_disconnect(grab.connection);
  return 0;
}
