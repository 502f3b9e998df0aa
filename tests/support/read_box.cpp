// Reads the message boxes shown on the desktop from outside: for each shown dialog captioned
// "Zelvan" it prints "box: <its message, as UTF-8>", the text of its static controls that hold
// any, line breaks as spaces. Exit status 1: no such box.

#include <windows.h>

#include <string>
#include <vector>

namespace {

void Print(const std::string& line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL CALLBACK CollectBox(HWND window, LPARAM boxes) {
  char kind[16] = {};
  if (IsWindowVisible(window) && GetClassNameA(window, kind, sizeof kind) &&
      lstrcmpA(kind, "#32770") == 0 && TextOf(window) == L"Zelvan") {
    reinterpret_cast<std::vector<HWND>*>(boxes)->push_back(window);
  }
  return TRUE;
}

}  // namespace

int main() {
  std::vector<HWND> boxes;
  EnumWindows(CollectBox, reinterpret_cast<LPARAM>(&boxes));
  for (const HWND box : boxes) {
    std::wstring message;
    for (HWND child = FindWindowExA(box, nullptr, "Static", nullptr); child;
         child = FindWindowExA(box, child, "Static", nullptr)) {
      const std::wstring text = TextOf(child);
      if (text.empty()) continue;
      if (!message.empty()) message += L' ';
      message += text;
    }
    for (auto& c : message) {
      if (c == L'\r' || c == L'\n') c = L' ';
    }
    Print("box: " + Utf8(message) + "\n");
  }
  return boxes.empty() ? 1 : 0;
}
