// Measures what a user feels after a key press: the time from the key (sent through XTest,
// as a keyboard would) until the window stops repainting. Repaints are seen as X Damage
// events on the window; a repaint narrower than 16 pixels (a blinking caret: Qt repaints 10
// pixels around its own) is not counted.
//
// Usage: zelvan_keystroke_to_screen WINDOW-ID KEY... (keys as X keysym names, e.g. a,
// BackSpace, or a modifier and a key joined by "+", e.g. Alt_L+space)
// Prints one line per key: the key, the milliseconds until the last repaint it caused, and the
// pixels and rectangles the X server was told were repainted for it (what the program sent);
// then the median and how many keys it is over. A key that brings no repaint within 10 s is
// lost: the program names it on stderr and exits with 6, having printed no median.

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <X11/Xlib.h>
#include <xcb/damage.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include "bench/x_damage.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kSettle = std::chrono::milliseconds(150);  // no repaint for this long: done
constexpr auto kLimit = std::chrono::seconds(10);
constexpr int kMinWidth = 16;  // narrower repaints are a caret's: they blink with no key at all

xcb_keycode_t KeycodeOf(xcb_connection_t* connection, const char* name) {
  const KeySym symbol = XStringToKeysym(name);
  std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
      xcb_key_symbols_alloc(connection), &xcb_key_symbols_free);
  std::unique_ptr<xcb_keycode_t, decltype(&std::free)> codes(
      xcb_key_symbols_get_keycode(symbols.get(), static_cast<xcb_keysym_t>(symbol)), &std::free);
  return codes ? codes.get()[0] : 0;
}

// The repaints one key brought: their area in pixels (overlaps counted twice) and number.
struct Repainted {
  long long pixels = 0;
  int rectangles = 0;
};

// Waits for damage until the window has been quiet for kSettle; returns the last repaint, or
// nothing when no repaint came within kLimit (a lost key, never a time of zero).
std::optional<Clock::time_point> LastRepaint(xcb_connection_t* connection, uint8_t damageEvent,
                                             xcb_damage_damage_t damage, Clock::time_point since,
                                             Repainted& repainted) {
  std::optional<Clock::time_point> last;
  const int fd = xcb_get_file_descriptor(connection);
  for (;;) {
    const auto now = Clock::now();
    if (now - since > kLimit) return last;
    const auto quiet = last ? *last + kSettle - now : since + kLimit - now;
    if (last && quiet <= Clock::duration::zero()) return last;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(quiet);
    pollfd descriptor{fd, POLLIN, 0};
    poll(&descriptor, 1, static_cast<int>(std::max<long long>(wait.count(), 0)) + 1);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      if ((event->response_type & 0x7F) == damageEvent + XCB_DAMAGE_NOTIFY) {
        const auto* notify = reinterpret_cast<xcb_damage_notify_event_t*>(event);
        if (notify->area.width >= kMinWidth) {
          last = Clock::now();
          repainted.pixels += 1LL * notify->area.width * notify->area.height;
          ++repainted.rectangles;
        }
        xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
        xcb_flush(connection);
      }
      std::free(event);
    }
  }
}

// Takes in the damage events that are already there, such as the whole window's when the
// damage object is created.
void Drain(xcb_connection_t* connection, uint8_t damageEvent, xcb_damage_damage_t damage) {
  const auto until = Clock::now() + std::chrono::milliseconds(300);
  const int fd = xcb_get_file_descriptor(connection);
  while (Clock::now() < until) {
    pollfd descriptor{fd, POLLIN, 0};
    poll(&descriptor, 1, 50);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
      if ((event->response_type & 0x7F) == damageEvent + XCB_DAMAGE_NOTIFY) {
        xcb_damage_subtract(connection, damage, XCB_NONE, XCB_NONE);
        xcb_flush(connection);
      }
      std::free(event);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zelvan_keystroke_to_screen WINDOW-ID KEY...\n");
    return 2;
  }
  const auto window = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
  xcb_connection_t* connection = nullptr;
  uint8_t damageEvent = 0;
  if (const int status = zelvan::bench::ConnectWithDamage(argv[0], connection, damageEvent)) {
    return status;
  }
  const xcb_damage_damage_t damage = xcb_generate_id(connection);
  // Checked: a wrong window id would otherwise pass for a window that never repaints.
  if (xcb_generic_error_t* error = xcb_request_check(
          connection, xcb_damage_create_checked(connection, damage, window,
                                                XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES))) {
    std::fprintf(stderr, "%s: cannot watch window %s for repaints (X error %d)\n", argv[0], argv[1],
                 error->error_code);
    std::free(error);
    return 3;
  }
  Drain(connection, damageEvent, damage);

  std::vector<double> times;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    const auto plus = name.find('+');
    const xcb_keycode_t modifier =
        plus == std::string::npos ? 0 : KeycodeOf(connection, name.substr(0, plus).c_str());
    const xcb_keycode_t keycode = KeycodeOf(
        connection, plus == std::string::npos ? name.c_str() : name.substr(plus + 1).c_str());
    if (!keycode || (plus != std::string::npos && !modifier)) {
      std::fprintf(stderr, "%s: key %s has no key code on this display\n", argv[0], argv[i]);
      return 5;
    }
    const auto pressed = Clock::now();
    if (modifier) {
      xcb_test_fake_input(connection, XCB_KEY_PRESS, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_test_fake_input(connection, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    if (modifier) {
      xcb_test_fake_input(connection, XCB_KEY_RELEASE, modifier, XCB_CURRENT_TIME, XCB_NONE, 0, 0,
                          0);
    }
    xcb_flush(connection);
    Repainted repainted;
    const auto last = LastRepaint(connection, damageEvent, damage, pressed, repainted);
    if (!last) {
      std::fprintf(stderr,
                   "%s: key %s (key %d of %d) lost: no repaint of window %s at least %d pixels "
                   "wide within %lld s of the key\n",
                   argv[0], argv[i], i - 1, argc - 2, argv[1], kMinWidth,
                   static_cast<long long>(kLimit.count()));
      xcb_disconnect(connection);
      return 6;
    }
    times.push_back(std::chrono::duration<double, std::milli>(*last - pressed).count());
    std::printf("%s %.2f pixels %lld rectangles %d\n", argv[i], times.back(), repainted.pixels,
                repainted.rectangles);
    std::fflush(stdout);
  }
  xcb_disconnect(connection);
  std::sort(times.begin(), times.end());
  const std::size_t middle = times.size() / 2;
  const double median = times.size() % 2 ? times[middle] : (times[middle - 1] + times[middle]) / 2;
  std::printf("median %.2f ms over %zu key%s\n", median, times.size(),
              times.size() == 1 ? "" : "s");
  return 0;
}
