// Presses Alt+Space the way a user does, through the system's input queue, so that the hot
// key reaches the launcher whichever window has the focus.
// With --focus it presses nothing and tells where typed keys go, which the X server cannot
// see: lines "foreground: <caption>", "focus: <class of the control with the keyboard focus>",
// "inside: yes|no" and "text: <that control's text>"; it exits with 0 only when the control
// lies inside the foreground window.

#include <windows.h>

#include <cstring>
#include <string>

namespace {

int SendAltSpace() {
  INPUT keys[4] = {};
  const WORD codes[4] = {VK_MENU, VK_SPACE, VK_SPACE, VK_MENU};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
  }
  return SendInput(4, keys, sizeof(INPUT)) == 4 ? 0 : 1;
}

// Asked with a message, as the control's text lives in the process that owns it.
std::string ControlText(HWND control) {
  static char text[1 << 16];
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, 5000, &length)) {
    return "";
  }
  return std::string(text, length);
}

int ReportFocus() {
  const HWND foreground = GetForegroundWindow();
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  HWND focus = nullptr;
  if (foreground && GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &thread)) {
    focus = thread.hwndFocus;
  }
  char caption[256] = "";
  char focusClass[256] = "none";
  if (foreground) GetWindowTextA(foreground, caption, sizeof caption);
  if (focus) GetClassNameA(focus, focusClass, sizeof focusClass);
  const bool inside = focus && IsChild(foreground, focus);
  const std::string report = std::string("foreground: ") + caption + "\nfocus: " + focusClass +
                             "\ninside: " + (inside ? "yes" : "no") +
                             "\ntext: " + (focus ? ControlText(focus) : "") + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()),
            &written, nullptr);
  return inside ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--focus") == 0) return ReportFocus();
  return SendAltSpace();
}
