#include "ui/win32/tray_icon.h"

#include <shellapi.h>

#include <cstring>

namespace zelvan {

namespace {

enum MenuId : UINT { kShow = 1, kHide, kClose };

NOTIFYICONDATAA IconData(HWND owner) {
  NOTIFYICONDATAA data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = 1;
  return data;
}

}  // namespace

TrayIcon::TrayIcon(HWND owner, HICON icon, const char* tip)
    : owner_(owner),
      icon_(icon),
      tip_(tip),
      menu_(CreatePopupMenu()),
      taskbarCreated_(RegisterWindowMessageA("TaskbarCreated")) {
  AppendMenuA(menu_, MF_STRING, kShow, "Show");
  AppendMenuA(menu_, MF_STRING, kHide, "Hide");
  AppendMenuA(menu_, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu_, MF_STRING, kClose, "Close");
  Add();
}

TrayIcon::~TrayIcon() {
  NOTIFYICONDATAA data = IconData(owner_);
  Shell_NotifyIconA(NIM_DELETE, &data);
  DestroyMenu(menu_);
}

void TrayIcon::Add() {
  NOTIFYICONDATAA data = IconData(owner_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  std::strncpy(data.szTip, tip_, sizeof data.szTip - 1);
  // A notification area that does not take the icon is no error: the hot key still works.
  Shell_NotifyIconA(NIM_ADD, &data);
}

TrayIcon::Command TrayIcon::HandleCallback(LPARAM lParam) {
  switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONDBLCLK:
      return Command::Show;
    case WM_RBUTTONUP:
      return OpenMenu();
    default:
      return Command::None;
  }
}

TrayIcon::Command TrayIcon::OpenMenu() {
  POINT at{};
  GetCursorPos(&at);
  // Without the foreground the menu would not close on a click elsewhere.
  SetForegroundWindow(owner_);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                     at.y, 0, owner_, nullptr));
  PostMessageA(owner_, WM_NULL, 0, 0);
  switch (chosen) {
    case kShow:
      return Command::Show;
    case kHide:
      return Command::Hide;
    case kClose:
      return Command::Close;
    default:
      return Command::None;
  }
}

}  // namespace zelvan
