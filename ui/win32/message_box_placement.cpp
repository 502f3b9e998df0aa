#include "ui/win32/message_box_placement.h"

#include <windows.h>

#include <cstring>

#include "ui/window_placement.h"

namespace zelvan {

namespace {

// The one user-interface thread opens one message box at a time: the hook lives only until
// that box is activated.
HHOOK hook = nullptr;
layout::Rect target{0, 0, 0, 0};

void Unhook() {
  if (hook) UnhookWindowsHookEx(hook);
  hook = nullptr;
}

// Moves the message box as it is first activated, before it is drawn.
LRESULT CALLBACK OnActivate(int code, WPARAM wParam, LPARAM lParam) {
  const HHOOK self = hook;
  if (code == HCBT_ACTIVATE) {
    const HWND box = reinterpret_cast<HWND>(wParam);
    char className[8] = {};
    if (GetClassNameA(box, className, sizeof className) &&
        std::strcmp(className, "#32770") == 0) {  // the dialog class of message boxes
      RECT rect{};
      GetWindowRect(box, &rect);
      const layout::Origin origin =
          placement::CentredIn(target, rect.right - rect.left, rect.bottom - rect.top);
      SetWindowPos(box, nullptr, origin.left, origin.top, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      Unhook();
    }
  }
  return CallNextHookEx(self, code, wParam, lParam);
}

}  // namespace

int CentredMessageBox(const layout::Rect& area, const std::function<int()>& show) {
  Unhook();
  target = area;
  hook = SetWindowsHookExA(WH_CBT, &OnActivate, nullptr, GetCurrentThreadId());
  const int answer = show();
  Unhook();
  return answer;
}

}  // namespace zelvan
