// Reads the launcher's suggestion list from outside, as a screen reader's list box support
// does: through the list box's own wide messages, which the system carries between processes.
// Prints "strings: yes|no" (whether the list says it holds text), then for each row
// "row: <LB_GETTEXT, as UTF-8>", checked against LB_GETTEXTLEN. With --names it prints instead
// the names screen readers give the list and the edit control, from the static label just
// before each among its siblings: "list: <name>", "box: <name>". Exit status 1: no list.

#include <windows.h>

#include <string>

namespace {

void Print(const std::string& line) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &written,
            nullptr);
}

LRESULT Ask(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  DWORD_PTR result = 0;
  const LRESULT sent =
      SendMessageTimeoutW(list, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &result);
  return sent ? static_cast<LRESULT>(result) : LB_ERR;
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

// The text of the label a screen reader names the control by, or "(none)".
std::string LabelBefore(HWND control) {
  const HWND label = control ? GetWindow(control, GW_HWNDPREV) : nullptr;
  char kind[16] = {};
  if (!label || !GetClassNameA(label, kind, sizeof kind) || lstrcmpiA(kind, "STATIC") != 0) {
    return "(none)";
  }
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(label)) + 1, L'\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextW(label, text.data(), static_cast<int>(text.size()))));
  return Utf8(text);
}

}  // namespace

int main(int argc, char** argv) {
  const HWND window = FindWindowA("Zelvan.Launcher", "Zelvan");
  const HWND list = window ? FindWindowExA(window, nullptr, "LISTBOX", nullptr) : nullptr;
  if (!list) {
    Print("no list\n");
    return 1;
  }
  if (argc > 1 && lstrcmpA(argv[1], "--names") == 0) {
    Print("list: " + LabelBefore(list) + "\n");
    Print("box: " + LabelBefore(FindWindowExA(window, nullptr, "EDIT", nullptr)) + "\n");
    return 0;
  }
  const bool strings = (GetWindowLongA(list, GWL_STYLE) & LBS_HASSTRINGS) != 0;
  Print(std::string("strings: ") + (strings ? "yes" : "no") + "\n");
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    // The wide length may be told larger than the text, never smaller.
    const LRESULT length = Ask(list, LB_GETTEXTLEN, static_cast<WPARAM>(row), 0);
    std::wstring text(length > 0 ? static_cast<std::size_t>(length) + 1 : 1, L'\0');
    const LRESULT got =
        Ask(list, LB_GETTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    Print("row: " + Utf8(text) + (got <= length ? "" : " <longer than told>") + "\n");
  }
  return 0;
}
