// A program the launcher starts in tests: it writes the folder it started in to
// "$ZELVAN_PROBE_OUT.cwd", then appends its command line to the file named by ZELVAN_PROBE_OUT.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

// Built as a GUI program, so that no console window takes the focus.
int main() {
  const char* out = std::getenv("ZELVAN_PROBE_OUT");
  if (!out) return 2;
  char folder[MAX_PATH] = "";
  GetCurrentDirectoryA(MAX_PATH, folder);
  if (FILE* cwd = std::fopen((std::string(out) + ".cwd").c_str(), "wb")) {
    std::fprintf(cwd, "%s\n", folder);
    std::fclose(cwd);
  }
  FILE* file = std::fopen(out, "ab");
  if (!file) return 3;
  std::fprintf(file, "%s\n", GetCommandLineA());
  std::fclose(file);
  return 0;
}
