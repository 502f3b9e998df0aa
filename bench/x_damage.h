#pragma once

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace zelvan::bench {

// Opens the X display with its Damage extension ready, or says why not and gives the exit
// status for it (3: no display, 4: no Damage); when it returns 0, `connection` is set and
// `firstEvent` is the Damage events' first code.
inline int ConnectWithDamage(const char* program, xcb_connection_t*& connection,
                             uint8_t& firstEvent) {
  connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "%s: cannot open the X display\n", program);
    return 3;
  }
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_damage_id);
  if (!extension || !extension->present) {
    std::fprintf(stderr, "%s: the X server has no Damage extension\n", program);
    return 4;
  }
  firstEvent = extension->first_event;
  std::free(xcb_damage_query_version_reply(connection, xcb_damage_query_version(connection, 1, 1),
                                           nullptr));
  return 0;
}

}  // namespace zelvan::bench
