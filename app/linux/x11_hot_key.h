#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>
#include <vector>

namespace zelvan {

// Alt+Space grabbed on the X11 root window, for Alt alone, in every NumLock/CapsLock state.
class X11HotKey final : public QAbstractNativeEventFilter {
 public:
  explicit X11HotKey(std::function<void()> pressed) : pressed_(std::move(pressed)) {}
  ~X11HotKey() override;

  // Grabs the key and checks every grab. False when any grab fails (another program holds
  // the key) and when there is no X11 connection. Not for Wayland sessions, where an X11
  // grab would fire only while an X11 window has the focus: there the portal is asked.
  bool Register();

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

 private:
  void Ungrab();

  std::function<void()> pressed_;
  unsigned keycode_ = 0;
  std::vector<unsigned> grabbedModifiers_;
  unsigned ignoredModifiers_ = 0;  // NumLock and CapsLock
};

}  // namespace zelvan
