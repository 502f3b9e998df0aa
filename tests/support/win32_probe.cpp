// A program the launcher starts in tests: it appends its command line to the file named by
// the environment variable ZELVAN_PROBE_OUT.

#include <windows.h>

#include <cstdio>
#include <cstdlib>

// Built as a GUI program, so that no console window takes the focus.
int main() {
  const char* out = std::getenv("ZELVAN_PROBE_OUT");
  if (!out) return 2;
  FILE* file = std::fopen(out, "ab");
  if (!file) return 3;
  std::fprintf(file, "%s\n", GetCommandLineA());
  std::fclose(file);
  return 0;
}
