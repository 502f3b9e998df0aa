#pragma once

#include <windows.h>

#include <string>

namespace zelvan {

// The notification-area icon with its tooltip and its menu Show, Hide, a separator, Close.
// It stays in the notification area from creation to destruction, and comes back when the
// taskbar is created anew. It has a hidden window of its own, which takes the foreground while
// the menu is open, so that the launcher window is neither raised nor activated by the menu;
// what the user chose reaches the owner as kCommandMessage with the Command in wParam.
class TrayIcon {
 public:
  enum class Command { None, Show, Hide, Close };
  static constexpr UINT kCallbackMessage = WM_APP + 1;
  static constexpr UINT kCommandMessage = WM_APP + 3;

  // `tip` is UTF-8.
  TrayIcon(HWND owner, HICON icon, const char* tip);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // Puts the icon in the notification area (again).
  void Add();

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // What the user chose through the icon's callback message: a left double click is Show;
  // a right click opens the menu at the pointer.
  Command HandleCallback(LPARAM lParam);
  Command OpenMenu();

  HWND owner_;
  HWND window_;
  HICON icon_;
  std::wstring tip_;
  HMENU menu_;
  UINT taskbarCreated_;
};

}  // namespace zelvan
