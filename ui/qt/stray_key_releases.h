#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace zelvan {

// Drops, on X11, a key's release that reaches another window than its press, or a window that
// no longer shows: the hot key's (pressed at the desktop's grab, released in the window it
// showed), the key that closed a message box (released in the launcher behind it), the Enter
// that hid the window. No shown window typed that key; a screen reader that hears it takes the
// window that comes up next for one it already knows and does not name it.
class StrayKeyReleases final : public QAbstractNativeEventFilter {
 public:
  // Whether the program's window of that X id shows; by default asks Qt's top-level windows.
  using ShownTest = std::function<bool(std::uint32_t window)>;
  explicit StrayKeyReleases(ShownTest shown = {});

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  ShownTest shown_;
  std::unordered_map<std::uint8_t, std::uint32_t> pressedIn_;  // key code -> window of its press
};

}  // namespace zelvan
