// Calls the launcher's "open" once in a process of its own, so that a test can give it a
// desktop environment (XDG folders, default applications) before GLib reads it.
// Usage: zelvan_open_probe FILE [PARAMETERS]; prints the shell's number.

#include <cstdio>

#include "platform/posix/posix_shell.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const zelvan::OpenOutcome outcome = zelvan::PosixShell().Open(argv[1], argc > 2 ? argv[2] : "");
  const char* names[] = {"started", "not found", "no program for type", "refused"};
  std::printf("%s\n", names[static_cast<int>(outcome)]);
  return 0;
}
