#pragma once

// The work of the crash-injection writer: it records commands into the history file for ever,
// through the real store, and reports each finished record. Shared by the POSIX and Windows
// writers; the test kills them at random moments.

#include <cstdio>
#include <string>
#include <vector>

#include "core/history.h"

namespace zelvan::testing {

// Twenty commands recorded in turn, so the file stays small and every record moves one.
inline std::string CrashCommand(long long step) {
  return "command " + std::to_string(step % 20) + (step % 3 == 0 ? " --flag" : "");
}

// Records CrashCommand(first), CrashCommand(first + 1), ... and after each one appends its
// number to `progress` (a line, flushed).
[[noreturn]] inline void RecordForever(History& history, long long first, std::FILE* progress) {
  history.LoadHistory();
  for (long long step = first;; ++step) {
    history.RecordCommand(CrashCommand(step));
    std::fprintf(progress, "%lld\n", step);
    std::fflush(progress);
  }
}

}  // namespace zelvan::testing
