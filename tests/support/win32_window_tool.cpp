// Acts on the launcher's window from outside, as the system or another program can, for the
// desktop tests:
//   foreign CLASS LOG READY  a hidden top-level window of class CLASS in a program that is not
//                            Zelvan; writes READY once it is there, then a line "message N" to
//                            LOG for every application message it gets (WM_USER and above)
//   minimise                 minimises the launcher's window; exit 0 once it is minimised
//   state                    "visible: yes|no", "iconic: yes|no", "foreground: yes|no"
//   layout                   "window: X Y W H", then "child: CLASS X Y W H" for the list and the
//                            box (relative to the window) and "rowheight: N"
//   dpi FROM TO DX DY        sends WM_DPICHANGED for TO dots per inch, suggesting the window's
//                            place moved by DX, DY and its size scaled from FROM to TO, as the
//                            system does when the window moves to a monitor of another scale
//   box                      of the message box captioned "Zelvan" shown by any program (exit 1:
//                            none): "owner: launcher|none|other", "above: yes|no" (above the
//                            launcher's window, or no launcher), "foreground: yes|no", then
//                            "fits: yes|no" (its text, wrapped as the box wraps it, fits in its
//                            text's place), "first line: whole|broken" (its first line fits in
//                            one line of that place) and "text: <its text>", in UTF-8
// The launcher's window is the top-level window captioned "Zelvan" of its class (or of the
// class older versions used). Exit status 1: no such window.

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

namespace {

void Print(const std::string& line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

HWND Launcher() {
  for (const wchar_t* name : {L"Zelvan.Launcher", L"TfrmMain"}) {
    if (const HWND window = FindWindowW(name, L"Zelvan")) return window;
  }
  return nullptr;
}

// Coordinates of the screen's own pixels, whatever scale the system is set to.
void BeDpiAware() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  const auto set = reinterpret_cast<SetContext>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (!set || !set(reinterpret_cast<HANDLE>(-4))) SetProcessDPIAware();  // per monitor v2
}

std::wstring g_log;

LRESULT CALLBACK ForeignProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message >= WM_USER) {
    const HANDLE log = CreateFileW(g_log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr,
                                   OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const std::string line = "message " + std::to_string(message) + "\n";
    DWORD written = 0;
    WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(log);
  }
  if (message == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

std::wstring Wide(const char* text) {
  std::wstring wide;
  for (; *text; ++text) wide.push_back(static_cast<unsigned char>(*text));
  return wide;
}

int Foreign(const char* className, const char* log, const char* ready) {
  g_log = Wide(log);
  const std::wstring name = Wide(className);
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = ForeignProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = name.c_str();
  if (!RegisterClassW(&windowClass)) return 3;
  if (!CreateWindowExW(0, name.c_str(), L"Foreign", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                       nullptr, windowClass.hInstance, nullptr)) {
    return 4;
  }
  CloseHandle(CreateFileW(Wide(ready).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
  return 0;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// The text of a window of another process, asked with a message.
std::wstring TextOf(HWND window) {
  static wchar_t text[1 << 15];
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, std::size(text), reinterpret_cast<LPARAM>(text),
                           SMTO_ABORTIFHUNG, 5000, &length)) {
    return L"";
  }
  return std::wstring(text, length);
}

HWND FindMessageBox() {
  HWND found = nullptr;
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        char className[16] = {};
        if (IsWindowVisible(window) && GetClassNameA(window, className, sizeof className) &&
            std::strcmp(className, "#32770") == 0 && TextOf(window) == L"Zelvan") {
          *reinterpret_cast<HWND*>(data) = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The static control that holds a message box's text (id 0xFFFF on Windows, another in Wine):
// the one that shows no icon.
HWND BoxText(HWND box) {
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

// Whether `upper` lies above `lower` in the order of top-level windows.
bool Above(HWND upper, HWND lower) {
  for (HWND window = GetWindow(upper, GW_HWNDNEXT); window; window = GetWindow(window, GW_HWNDNEXT))
    if (window == lower) return true;
  return false;
}

int Box(HWND launcher) {
  const HWND box = FindMessageBox();
  if (!box) return 1;
  const HWND owner = GetWindow(box, GW_OWNER);
  const auto yes = [](bool value) { return std::string(value ? "yes" : "no"); };
  Print(std::string("owner: ") +
        (!owner              ? "none"
         : owner == launcher ? "launcher"
                             : "other") +
        "\n");
  Print("above: " + yes(!launcher || !IsWindowVisible(launcher) || Above(box, launcher)) + "\n");
  Print("foreground: " + yes(GetForegroundWindow() == box) + "\n");
  const HWND label = BoxText(box);
  const std::wstring text = label ? TextOf(label) : L"";
  RECT place{};
  GetClientRect(label, &place);
  const HDC dc = GetDC(label);
  // The font message boxes write in: a font of the box's own process is not this process's.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const HFONT font = CreateFontIndirectW(&metrics.lfMessageFont);
  const HGDIOBJ old = SelectObject(dc, font);
  RECT wrapped{0, 0, place.right, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &wrapped,
            DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
  const std::wstring first = text.substr(0, text.find(L'\n'));
  RECT line{0, 0, 0, 0};
  DrawTextW(dc, first.c_str(), static_cast<int>(first.size()), &line,
            DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  DeleteObject(font);
  ReleaseDC(label, dc);
  Print("fits: " + yes(label && wrapped.right <= place.right && wrapped.bottom <= place.bottom) +
        "\n");
  Print(std::string("first line: ") + (line.right <= place.right ? "whole" : "broken") + "\n");
  Print("text: " + Utf8(text) + "\n");
  return 0;
}

std::string Rect(const RECT& rect) {
  return std::to_string(rect.left) + " " + std::to_string(rect.top) + " " +
         std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top);
}

int Layout(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  Print("window: " + Rect(rect) + "\n");
  for (const wchar_t* name : {L"LISTBOX", L"EDIT"}) {
    const HWND child = FindWindowExW(window, nullptr, name, nullptr);
    RECT place{};
    GetWindowRect(child, &place);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&place), 2);
    Print("child: " + std::string(name == std::wstring(L"EDIT") ? "EDIT" : "LISTBOX") + " " +
          Rect(place) + "\n");
    if (name == std::wstring(L"LISTBOX")) {
      Print("rowheight: " + std::to_string(SendMessageW(child, LB_GETITEMHEIGHT, 0, 0)) + "\n");
    }
  }
  return 0;
}

// The suggested rectangle goes where the window's process reads it, at the same address in this
// process too: the system may pass the pointer on as it is or copy what it points at.
int DpiChanged(HWND window, int from, int to, int dx, int dy) {
  RECT now{};
  GetWindowRect(window, &now);
  const auto scale = [&](LONG length) {
    return static_cast<LONG>(std::lround(static_cast<double>(length) * to / from));
  };
  const RECT suggested{now.left + dx, now.top + dy, now.left + dx + scale(now.right - now.left),
                       now.top + dy + scale(now.bottom - now.top)};
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  const HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
  if (!process) return 3;
  void* remote = VirtualAllocEx(process, nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  void* local =
      remote ? VirtualAlloc(remote, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE) : nullptr;
  if (!local || local != remote) return 4;
  std::memcpy(local, &suggested, sizeof suggested);
  if (!WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr)) return 5;
  DWORD_PTR result = 0;
  const bool sent =
      SendMessageTimeoutW(window, WM_DPICHANGED, MAKEWPARAM(to, to),
                          reinterpret_cast<LPARAM>(remote), SMTO_NORMAL, 20000, &result) != 0;
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  Print("suggested: " + Rect(suggested) + "\n");
  return sent ? 0 : 6;
}

}  // namespace

int main(int argc, char** argv) {
  BeDpiAware();
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "foreign" && argc == 5) return Foreign(argv[2], argv[3], argv[4]);
  const HWND window = Launcher();
  if (command == "box") return Box(window);
  if (!window) return 1;
  if (command == "minimise") {
    ShowWindow(window, SW_MINIMIZE);
    for (int i = 0; i < 200 && !IsIconic(window); ++i) Sleep(50);
    return IsIconic(window) ? 0 : 2;
  }
  if (command == "state") {
    const auto yes = [](bool value) { return std::string(value ? "yes" : "no"); };
    Print("visible: " + yes(IsWindowVisible(window)) + "\niconic: " + yes(IsIconic(window)) +
          "\nforeground: " + yes(GetForegroundWindow() == window) + "\n");
    return 0;
  }
  if (command == "layout") return Layout(window);
  if (command == "dpi" && argc == 6) {
    return DpiChanged(window, std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                      std::atoi(argv[5]));
  }
  return 2;
}
