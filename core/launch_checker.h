#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/command_launch.h"

namespace zelvan {

// Runs a launch's checks, which ask the file system, on a thread of their own, so that a stalled
// disk never holds the thread that asked, and waits for them no longer than a deadline. One
// launch counts at a time: a newer one and Cancel drop the older one's answer. A check past its
// deadline, or still running when the checker goes, ends or hangs alone, holding only what it
// shares; past a few such, a launch is given up at once rather than adding a thread.
class LaunchChecker {
 public:
  using Check = std::function<std::optional<CheckedCommand>()>;

  // What came of the checks: in time or given up at the deadline, and the command to run.
  struct Answer {
    bool inTime = false;
    std::optional<CheckedCommand> command;
  };

  // `wake` runs on another thread once the answer is ready; it must only arrange for Take to be
  // called on the asking thread, and return at once.
  LaunchChecker(std::function<void()> wake, std::chrono::milliseconds deadline);
  ~LaunchChecker();
  LaunchChecker(const LaunchChecker&) = delete;
  LaunchChecker& operator=(const LaunchChecker&) = delete;

  void Start(Check check);
  void Cancel();
  // A launch is being checked and its answer has not been taken.
  bool Checking() const;
  // The current launch's answer once it is ready; nothing before, and never an older launch's.
  std::optional<Answer> Take();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds deadline_;
};

}  // namespace zelvan
