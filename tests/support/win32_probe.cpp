// A program the launcher starts in tests: it writes the folder it started in to
// "$ZELVAN_PROBE_OUT.cwd", then appends its command line to the file named by ZELVAN_PROBE_OUT,
// both in UTF-8.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size : 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.resize(out.size() - 1);
  return out;
}

}  // namespace

// Built as a GUI program, so that no console window takes the focus.
int main() {
  const char* out = std::getenv("ZELVAN_PROBE_OUT");
  if (!out) return 2;
  wchar_t folder[MAX_PATH] = L"";
  GetCurrentDirectoryW(MAX_PATH, folder);
  if (FILE* cwd = std::fopen((std::string(out) + ".cwd").c_str(), "wb")) {
    std::fprintf(cwd, "%s\n", Utf8(folder).c_str());
    std::fclose(cwd);
  }
  FILE* file = std::fopen(out, "ab");
  if (!file) return 3;
  std::fprintf(file, "%s\n", Utf8(GetCommandLineW()).c_str());
  std::fclose(file);
  return 0;
}
