#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/command_launch.h"

namespace zelvan {

// Runs a launch's checks, which ask the file system, on a thread of their own, so that a stalled
// disk never holds the thread that asked, and waits for them no longer than a deadline; where the
// shell may open on any thread, the launch itself is carried out there too. One launch counts at
// a time: a newer one and Cancel drop the older one's answer, unless it has been handed to the
// shell already. A check past its deadline, or still running when the checker goes, ends or
// hangs alone, holding only what it shares; a check says which device it asks before it asks
// it, and past a few checks hung on that device it is given up at once: one stalled disk holds
// back launches that need it only.
class LaunchChecker {
 public:
  // Said by a check before it asks `device`; false when the check is to give up at once.
  using EnterDevice = std::function<bool(const std::string& device)>;
  using Check = std::function<std::optional<CheckedCommand>(const EnterDevice& enter)>;
  // Carries out a checked command on the checking thread.
  using Launch = std::function<LaunchResult(const CheckedCommand&)>;

  // What came of the checks: in time or given up at the deadline, the command to run, and what
  // came of running it when the checking thread ran it.
  struct Answer {
    bool inTime = false;
    std::optional<CheckedCommand> command;
    std::optional<LaunchResult> launched;
  };

  // `wake` runs on another thread once the answer is ready; it must only arrange for Take to be
  // called on the asking thread, and return at once.
  LaunchChecker(std::function<void()> wake, std::chrono::milliseconds deadline);
  ~LaunchChecker();
  LaunchChecker(const LaunchChecker&) = delete;
  LaunchChecker& operator=(const LaunchChecker&) = delete;

  // With `launch`, a command checked in time is carried out on the checking thread, unless the
  // launch has been dropped meanwhile; without it, the asking thread carries it out.
  void Start(Check check, Launch launch = {});
  // Drops the current launch unless it has been handed to the shell, whose answer then counts.
  void Cancel();
  // A launch is being checked and its answer has not been taken.
  bool Checking() const;
  // The current launch has been handed to the shell on its checking thread and has not ended.
  bool HandedOn() const;
  // The current launch's answer once it is ready; nothing before, and never an older launch's.
  std::optional<Answer> Take();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::chrono::milliseconds deadline_;
};

}  // namespace zelvan
