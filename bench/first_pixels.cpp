// Sees when a program that is starting first shows pixels: the first repaint (an X Damage
// event) of a window of the given class while that window is viewable and, with --embedded,
// inside another program's window, as a tray icon is once the tray host has taken it. Started
// before the program, it sees every window the program makes from its creation on.
//
// Usage: zelvan_first_pixels CLASS [--embedded]
// Prints "ready" once it watches, then that moment as seconds of the monotonic clock (Python's
// time.monotonic()), and exits. No such repaint within 60 s: exits with 6.

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <string>

#include <xcb/damage.h>
#include <xcb/xcb.h>

#include "bench/x_damage.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kLimit = std::chrono::seconds(60);

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// The instance part of the window's WM_CLASS, empty while it has none.
std::string InstanceOf(xcb_connection_t* connection, xcb_window_t window) {
  Reply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(
          connection,
          xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
          nullptr),
      &std::free);
  if (!reply) return {};
  const auto* value = static_cast<const char*>(xcb_get_property_value(reply.get()));
  const auto length = static_cast<std::size_t>(xcb_get_property_value_length(reply.get()));
  return std::string(value, strnlen(value, length));
}

bool Viewable(xcb_connection_t* connection, xcb_window_t window) {
  Reply<xcb_get_window_attributes_reply_t> reply(
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window),
                                      nullptr),
      &std::free);
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

xcb_window_t ParentOf(xcb_connection_t* connection, xcb_window_t window) {
  Reply<xcb_query_tree_reply_t> reply(
      xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr), &std::free);
  return reply ? reply->parent : XCB_NONE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || (argc == 3 && std::strcmp(argv[2], "--embedded") != 0) || argc > 3) {
    std::fprintf(stderr, "usage: zelvan_first_pixels CLASS [--embedded]\n");
    return 2;
  }
  const std::string wanted = argv[1];
  const bool embedded = argc == 3;
  xcb_connection_t* connection = nullptr;
  uint8_t damageEvent = 0;
  if (const int status = zelvan::bench::ConnectWithDamage(argv[0], connection, damageEvent)) {
    return status;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  const uint32_t rootEvents = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &rootEvents);
  xcb_flush(connection);
  std::printf("ready\n");
  std::fflush(stdout);

  // Every window made since: its repaints are watched from its creation on, and those of a
  // window of the wanted class count once it is viewable where it has to be.
  std::set<xcb_window_t> watched;
  const int fd = xcb_get_file_descriptor(connection);
  const auto until = Clock::now() + kLimit;
  while (Clock::now() < until) {
    pollfd descriptor{fd, POLLIN, 0};
    poll(&descriptor, 1, 100);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      const uint8_t type = event->response_type & 0x7F;
      if (type == XCB_CREATE_NOTIFY) {
        const auto window = reinterpret_cast<xcb_create_notify_event_t*>(event)->window;
        xcb_damage_create(connection, xcb_generate_id(connection), window,
                          XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        watched.insert(window);
        xcb_flush(connection);
      } else if (type == damageEvent + XCB_DAMAGE_NOTIFY) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        const xcb_window_t window = notify->drawable;
        xcb_damage_subtract(connection, notify->damage, XCB_NONE, XCB_NONE);
        xcb_flush(connection);
        if (watched.count(window) && InstanceOf(connection, window) == wanted &&
            Viewable(connection, window) && (!embedded || ParentOf(connection, window) != root)) {
          std::printf("%.6f\n", static_cast<double>(now.tv_sec) + now.tv_nsec / 1e9);
          std::free(event);
          xcb_disconnect(connection);
          return 0;
        }
      }
      std::free(event);
    }
  }
  std::fprintf(stderr, "%s: no window of class %s showed pixels%s within %lld s\n", argv[0],
               wanted.c_str(), embedded ? " inside another window" : "",
               static_cast<long long>(kLimit.count()));
  xcb_disconnect(connection);
  return 6;
}
