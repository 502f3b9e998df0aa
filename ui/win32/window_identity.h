#pragma once

#include <windows.h>

namespace zelvan {

// The launcher window's class, Zelvan's own: `zelvan --show` finds the running copy by it.
inline constexpr const char* kWindowClassName = "Zelvan.Launcher";

// Posted by `zelvan --show` to the copy that runs: it shows its window as the hot key does;
// with kQuitRequest as its wParam (`zelvan --quit`), it ends as the tray icon's Close ends it.
// A message registered under Zelvan's own name, which no other program answers to.
inline UINT ShowRequestMessage() {
  static const UINT message = RegisterWindowMessageW(L"Zelvan.ShowRequest");
  return message;
}
inline constexpr WPARAM kQuitRequest = 1;

}  // namespace zelvan
