#pragma once

#include <windows.h>

namespace zelvan {

// The notification-area icon with its tooltip and its menu Show, Hide, a separator, Close.
// It stays in the notification area from creation to destruction, and comes back when the
// taskbar is created anew.
class TrayIcon {
 public:
  enum class Command { None, Show, Hide, Close };
  static constexpr UINT kCallbackMessage = WM_APP + 1;

  TrayIcon(HWND owner, HICON icon, const char* tip);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Puts the icon in the notification area (again).
  void Add();
  // What the user chose through the icon's callback message: a left double click is Show;
  // a right click opens the menu at the pointer.
  Command HandleCallback(LPARAM lParam);
  bool IsTaskbarCreated(UINT message) const { return message == taskbarCreated_; }

 private:
  Command OpenMenu();

  HWND owner_;
  HICON icon_;
  const char* tip_;
  HMENU menu_;
  UINT taskbarCreated_;
};

}  // namespace zelvan
