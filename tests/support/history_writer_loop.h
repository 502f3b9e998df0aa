#pragma once

// The work of the crash-injection writer: it records commands into the history file for ever,
// through the real store, and reports each finished record. Shared by the POSIX and Windows
// writers; the test kills them at random moments.

#include <chrono>
#include <cstdio>
#include <exception>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/history.h"

namespace zelvan::support {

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

// Records "NAME 0", "NAME 1", ... "NAME COUNT-1", each after a random pause of up to 2 ms, as
// a copy of the program racing another one does; the exit code of the writer.
inline int RecordRacing(History& history, const std::string& name, long long count) {
  try {
    history.LoadHistory();
    std::mt19937 random(static_cast<unsigned>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ name.size()));
    for (long long step = 0; step < count; ++step) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
      history.RecordCommand(name + " " + std::to_string(step));
    }
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
}

}  // namespace zelvan::support
