// Presses keys through KWin's fake input protocol, as a keyboard of the compositor's own: the
// compositor sees them first, so its global shortcuts do too (keys sent to XWayland never
// reach it).
//
//   zelvan_kwin_fake_key CODE...   presses the evdev key codes in order, then releases them in
//                                  the reverse order

#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fake-input-client-protocol.h"

namespace {

// The version that brought keyboard_key.
constexpr std::uint32_t kKeysVersion = 4;

void Announced(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
               std::uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 ||
      version < kKeysVersion) {
    return;
  }
  *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
      wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, kKeysVersion));
}

void Withdrawn(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener{Announced, Withdrawn};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::uint32_t> codes;
  for (int i = 1; i < argc; ++i) {
    char* end = nullptr;
    const unsigned long code = std::strtoul(argv[i], &end, 10);
    if (end == argv[i] || *end != '\0' || code > 0xffff) {
      std::fprintf(stderr, "usage: zelvan_kwin_fake_key CODE...\n");
      return 2;
    }
    codes.push_back(static_cast<std::uint32_t>(code));
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "zelvan_kwin_fake_key: no Wayland display\n");
    return 1;
  }
  org_kde_kwin_fake_input* input = nullptr;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, &input);
  wl_display_roundtrip(display);
  if (input == nullptr) {
    std::fprintf(stderr, "zelvan_kwin_fake_key: the compositor offers no fake keyboard\n");
    wl_display_disconnect(display);
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(input, "Zelvan tests", "presses the hot key");
  for (const std::uint32_t code : codes) {
    org_kde_kwin_fake_input_keyboard_key(input, code, WL_KEYBOARD_KEY_STATE_PRESSED);
  }
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    org_kde_kwin_fake_input_keyboard_key(input, *code, WL_KEYBOARD_KEY_STATE_RELEASED);
  }
  // Every request has reached the compositor when its answer to this one comes.
  const bool sent = wl_display_roundtrip(display) >= 0;
  org_kde_kwin_fake_input_destroy(input);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return sent ? 0 : 1;
}
