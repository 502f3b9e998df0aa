#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <vector>

namespace zelvan {

// Alt+Space grabbed on the X11 root window, for Alt alone, in every NumLock/CapsLock state.
// `pressed` gets the server time of the press, the proof of the user's action that the window
// manager asks for before it hands the keyboard over.
class X11HotKey final : public QAbstractNativeEventFilter {
 public:
  explicit X11HotKey(std::function<void(std::uint32_t time)> pressed)
      : pressed_(std::move(pressed)) {}
  ~X11HotKey() override;

  // Grabs the key and checks every grab. False when any grab fails (another program holds
  // the key) and when there is no X11 connection. Not for Wayland sessions, where an X11
  // grab would fire only while an X11 window has the focus: there the portal is asked.
  bool Register();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void Ungrab();

  std::function<void(std::uint32_t)> pressed_;
  unsigned keycode_ = 0;
  std::vector<unsigned> grabbedModifiers_;
  unsigned ignoredModifiers_ = 0;  // NumLock and CapsLock
};

}  // namespace zelvan
