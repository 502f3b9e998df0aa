// Presses Alt+Space the way a user does, through the system's input queue, so that the hot
// key reaches the launcher whichever window has the focus.
// With --focus it presses nothing and tells where typed keys go, which the X server cannot
// see: lines "foreground: <caption>", "focus: <class of the control with the keyboard focus>",
// "inside: yes|no" and "text: <that control's text>", in UTF-8; it exits with 0 only when the
// control lies inside the foreground window.
// With --type TEXT it types TEXT into the foreground window as a keyboard of any language
// does, one character after another (SendInput with KEYEVENTF_UNICODE).
// With --close TEXT it asks every shown top-level window whose caption holds TEXT to close (a
// document or folder window a test opened) and prints how many it asked.

#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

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

std::string Utf8(const wchar_t* text, int length) {
  if (length <= 0) return "";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
  return out;
}

// Asked with a message, as the control's text lives in the process that owns it.
std::string ControlText(HWND control) {
  static wchar_t text[1 << 16];
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(control, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, 5000, &length)) {
    return "";
  }
  return Utf8(text, static_cast<int>(length));
}

int ReportFocus() {
  const HWND foreground = GetForegroundWindow();
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  HWND focus = nullptr;
  if (foreground && GetGUIThreadInfo(GetWindowThreadProcessId(foreground, nullptr), &thread)) {
    focus = thread.hwndFocus;
  }
  wchar_t caption[256] = L"";
  char focusClass[256] = "none";
  if (foreground) GetWindowTextW(foreground, caption, static_cast<int>(std::size(caption)));
  if (focus) GetClassNameA(focus, focusClass, sizeof focusClass);
  const bool inside = focus && IsChild(foreground, focus);
  const std::string report = "foreground: " + Utf8(caption, lstrlenW(caption)) +
                             "\nfocus: " + focusClass + "\ninside: " + (inside ? "yes" : "no") +
                             "\ntext: " + (focus ? ControlText(focus) : "") + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()),
            &written, nullptr);
  return inside ? 0 : 1;
}

int TypeText(const std::wstring& text) {
  std::vector<INPUT> keys;
  for (const wchar_t unit : text) {
    for (const DWORD up : {DWORD{0}, DWORD{KEYEVENTF_KEYUP}}) {
      INPUT key{};
      key.type = INPUT_KEYBOARD;
      key.ki.wScan = unit;
      key.ki.dwFlags = KEYEVENTF_UNICODE | up;
      keys.push_back(key);
    }
  }
  const auto count = static_cast<UINT>(keys.size());
  return SendInput(count, keys.data(), sizeof(INPUT)) == count ? 0 : 1;
}

int CloseWindowsNamed(const std::wstring& part) {
  struct Search {
    std::wstring part;
    int asked = 0;
  } search{part};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(data);
        wchar_t caption[512] = L"";
        GetWindowTextW(window, caption, static_cast<int>(std::size(caption)));
        if (IsWindowVisible(window) &&
            std::wstring(caption).find(search.part) != std::wstring::npos) {
          PostMessageW(window, WM_CLOSE, 0, 0);
          ++search.asked;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  const std::string report = "asked: " + std::to_string(search.asked) + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), report.data(), static_cast<DWORD>(report.size()),
            &written, nullptr);
  return search.asked > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--focus") == 0) return ReportFocus();
  if (argc == 3 && (std::strcmp(argv[1], "--close") == 0 || std::strcmp(argv[1], "--type") == 0)) {
    // The text as given, whatever the code page: from the wide command line.
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    int code = 2;
    if (words && count == 3) {
      code = std::strcmp(argv[1], "--type") == 0 ? TypeText(words[2]) : CloseWindowsNamed(words[2]);
    }
    LocalFree(words);
    return code;
  }
  return SendAltSpace();
}
