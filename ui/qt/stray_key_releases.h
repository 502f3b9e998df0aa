#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <unordered_map>

namespace zelvan {

// Drops, on X11, a key's release that reaches another window than its press: the hot key's
// (pressed at the desktop's grab, released in the window it showed) and the key that closed a
// message box (released in the launcher behind it). The window did not type that key; a screen
// reader that hears it takes the window for one it already knows and does not name it.
class StrayKeyReleases final : public QAbstractNativeEventFilter {
 public:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  std::unordered_map<std::uint8_t, std::uint32_t> pressedIn_;  // key code -> window of its press
};

}  // namespace zelvan
