// The peer the Windows program's start-up is measured against: an empty program whose only
// work is to put an icon in the notification area, and then to wait.

#include <windows.h>

#include <shellapi.h>

namespace {

NOTIFYICONDATAA icon{};
UINT taskbarCreated = 0;

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // A notification area that was not there yet at the first try says when it is, as the
  // Windows program expects.
  if (message == taskbarCreated) {
    Shell_NotifyIconA(NIM_ADD, &icon);
    return 0;
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  taskbarCreated = RegisterWindowMessageA("TaskbarCreated");
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = "EmptyTrayWindow";
  RegisterClassA(&windowClass);
  // Hidden, as the icon's messages need a window to come to.
  const HWND window = CreateWindowExA(WS_EX_TOOLWINDOW, windowClass.lpszClassName, "", WS_POPUP, 0,
                                      0, 0, 0, nullptr, nullptr, instance, nullptr);

  icon.cbSize = sizeof icon;
  icon.hWnd = window;
  icon.uID = 1;
  icon.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  icon.uCallbackMessage = WM_APP + 1;
  icon.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  lstrcpynA(icon.szTip, "Empty", sizeof icon.szTip);
  Shell_NotifyIconA(NIM_ADD, &icon);

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  Shell_NotifyIconA(NIM_DELETE, &icon);
  return 0;
}
