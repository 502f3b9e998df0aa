#include "ui/win32/message_box_placement.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ui/win32/device_context.h"
#include "ui/window_placement.h"

namespace zelvan {

namespace {

// The one user-interface thread opens one message box at a time: the hook lives only until
// that box is activated.
HHOOK hook = nullptr;
layout::Rect target{0, 0, 0, 0};
bool wholeFirstLine = false;

// Moves a child of the box by (dx, dy).
void MoveChild(HWND box, HWND child, int dx, int dy) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&rect), 2);
  SetWindowPos(child, nullptr, rect.left + dx, rect.top + dy, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The static control that holds a message box's text (id 0xFFFF on Windows, another in Wine):
// the one that shows no icon.
HWND TextOf(HWND box) {
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Static") == 0 &&
        (GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON) {
      return child;
    }
  }
  return nullptr;
}

// Widens the box until the first line of its text fits on one line: the system wraps the text
// at a width of its own, which can break a sentence inside a word. The text is measured again
// at the new width, and the buttons move to stay centred below it.
void WidenForFirstLine(HWND box) {
  const HWND label = TextOf(box);
  if (!label) return;
  const int length = GetWindowTextLengthW(label);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(label, text.data(), length + 1)));
  RECT place{};
  GetClientRect(label, &place);
  const std::wstring first = text.substr(0, text.find(L'\n'));
  RECT line{0, 0, 0, 0};
  RECT wrapped{0, 0, 0, 0};
  int width = 0;
  {
    const WindowDc dc(label);
    const SelectedObject font(dc.get(),
                              reinterpret_cast<HGDIOBJ>(SendMessageW(label, WM_GETFONT, 0, 0)));
    DrawTextW(dc.get(), first.c_str(), static_cast<int>(first.size()), &line,
              DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
    // A little room to spare: a font that lacks a script's letters draws them from another, and
    // that can come out a few pixels wider than measured.
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.get(), &metrics);
    width = line.right + 2 * metrics.tmAveCharWidth;
    wrapped.right = width;
    DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &wrapped,
              DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  }
  const int wider = line.right > place.right ? width - place.right : 0;
  if (wider <= 0) return;
  const int taller = std::max(0, static_cast<int>(wrapped.bottom - place.bottom));
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char className[16] = {};
    GetClassNameA(child, className, sizeof className);
    if (lstrcmpiA(className, "Button") == 0) MoveChild(box, child, wider / 2, taller);
  }
  SetWindowPos(label, nullptr, 0, 0, width, std::max(place.bottom, wrapped.bottom),
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT rect{};
  GetWindowRect(box, &rect);
  SetWindowPos(box, nullptr, 0, 0, rect.right - rect.left + wider, rect.bottom - rect.top + taller,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // A static control repaints only what a resize uncovers: its text is wrapped anew.
  InvalidateRect(box, nullptr, TRUE);
  InvalidateRect(label, nullptr, TRUE);
}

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
      if (wholeFirstLine) WidenForFirstLine(box);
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

int CentredMessageBox(const layout::Rect& area, const std::function<int()>& show,
                      FirstLine firstLine) {
  Unhook();
  target = area;
  wholeFirstLine = firstLine == FirstLine::Whole;
  hook = SetWindowsHookExA(WH_CBT, &OnActivate, nullptr, GetCurrentThreadId());
  const int answer = show();
  Unhook();
  return answer;
}

}  // namespace zelvan
