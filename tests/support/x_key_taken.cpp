// Says whether another X client holds a passive grab on Alt+Space: tries the grab itself.
// Exit status 0: taken; 1: free; 2: no X display. A test checks it after the launcher started.

#include "support/x_alt_space.h"

int main() {
  zelvan::test::AltSpaceGrab grab;
  if (!zelvan::test::TryAltSpaceGrab(grab)) return 2;
  const bool taken = grab.errorCode == XCB_ACCESS;
  if (!taken) xcb_ungrab_key(grab.connection, grab.space, grab.root, XCB_MOD_MASK_1);
  xcb_disconnect(grab.connection);
  std::printf(taken ? "taken\n" : "free\n");
  return taken ? 0 : 1;
}
