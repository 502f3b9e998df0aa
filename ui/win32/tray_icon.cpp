#include "ui/win32/tray_icon.h"

#include <shellapi.h>

#include <cwchar>
#include <stdexcept>
#include <string>

#include "core/user_texts.h"
#include "platform/win32/system_error_text.h"
#include "platform/win32/wide_text.h"

namespace zelvan {

namespace {

enum MenuId : UINT { kShow = 1, kHide, kClose };

constexpr char kTrayClassName[] = "ZelvanTrayWindow";

NOTIFYICONDATAW IconData(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = owner;
  data.uID = 1;
  return data;
}

[[noreturn]] void ThrowTrayError(const char* step) {
  throw std::runtime_error(std::string(step) + ": " + SystemErrorText(GetLastError()));
}

}  // namespace

// A hidden window that is never shown: the icon's messages come to it.
HWND CreateTrayWindow() {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = DefWindowProcA;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kTrayClassName;
  RegisterClassA(&windowClass);  // fails harmlessly when already registered
  return CreateWindowExA(WS_EX_TOOLWINDOW, kTrayClassName, "", WS_POPUP, 0, 0, 0, 0, nullptr,
                         nullptr, instance, nullptr);
}

TrayIcon::TrayIcon(HWND owner, HICON icon, const char* tip)
    : owner_(owner),
      window_(CreateTrayWindow()),
      icon_(icon),
      tip_(Wide(tip)),
      menu_(CreatePopupMenu()),
      taskbarCreated_(RegisterWindowMessageA("TaskbarCreated")) {
  // Without its window the icon would have no one to tell a click to; without the menu, no Close.
  if (!window_) {
    if (menu_) DestroyMenu(menu_);
    ThrowTrayError("Cannot create the tray icon's window");
  }
  if (!menu_) {
    const DWORD error = GetLastError();
    DestroyWindow(window_);
    SetLastError(error);
    ThrowTrayError("Cannot create the tray icon's menu");
  }
  AppendMenuW(menu_, MF_STRING, kShow, Wide(texts::kShowItem).c_str());
  AppendMenuW(menu_, MF_STRING, kHide, Wide(texts::kHideItem).c_str());
  AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu_, MF_STRING, kClose, Wide(texts::kCloseItem).c_str());
  SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrA(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TrayIcon::WindowProc));
  Add();
}

TrayIcon::~TrayIcon() {
  NOTIFYICONDATAW data = IconData(window_);
  Shell_NotifyIconW(NIM_DELETE, &data);
  DestroyWindow(window_);
  DestroyMenu(menu_);
}

LRESULT CALLBACK TrayIcon::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* tray = reinterpret_cast<TrayIcon*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
  if (tray && message == tray->taskbarCreated_) {
    tray->Add();
    return 0;
  }
  if (tray && message == kCallbackMessage) {
    const Command chosen = tray->HandleCallback(lParam);
    if (chosen != Command::None) {
      SendMessageA(tray->owner_, kCommandMessage, static_cast<WPARAM>(chosen), 0);
    }
    return 0;
  }
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

void TrayIcon::Add() {
  NOTIFYICONDATAW data = IconData(window_);
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kCallbackMessage;
  data.hIcon = icon_;
  std::wcsncpy(data.szTip, tip_.c_str(), std::size(data.szTip) - 1);
  // A notification area that does not take the icon is no error: the hot key still works.
  Shell_NotifyIconW(NIM_ADD, &data);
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
  // Without the foreground the menu would not close on a click elsewhere; the tray's own window
  // takes it, so the launcher is neither raised nor given the keys.
  SetForegroundWindow(window_);
  const UINT chosen = static_cast<UINT>(
      TrackPopupMenu(menu_, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_LEFTALIGN | TPM_TOPALIGN, at.x,
                     at.y, 0, window_, nullptr));
  PostMessageA(window_, WM_NULL, 0, 0);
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
