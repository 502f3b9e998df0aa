#include "core/launch_checker.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>

#include "core/newest_job.h"

namespace zelvan {

namespace {

// Checks that hang (a stalled mount) each hold a thread; past this many asking one device, a
// launch that would ask it too is given up.
constexpr int kMostHungChecksPerDevice = 4;
// And past this many checking threads in all, whichever devices they hang on.
constexpr int kMostCheckingThreads = 32;

}  // namespace

// What the asking thread and the launch threads share; a launch thread keeps it alive. The
// current job is the launch whose answer counts.
struct LaunchChecker::Shared : NewestJobState {
  std::condition_variable changed;
  std::uint64_t handedOn = 0;  // the launch being carried out by its checking thread, if any
  bool checking = false;
  std::optional<Answer> ready;   // the current check's, for the waiting thread to hand on
  std::optional<Answer> answer;  // handed on: in time, or given up
  bool answered = false;         // the current launch's answer has been handed on
  int checks = 0;                // checking threads alive, hung ones too
  // Checking threads by the device they asked last, hung ones too.
  DeviceThreads asking{kMostHungChecksPerDevice};

  // With the mutex held: the current launch's answer no longer counts.
  void DropCurrent() {
    ++current;
    checking = false;
    ready.reset();
    answer.reset();
    answered = false;
    changed.notify_all();
  }

  // With the mutex held: the answer is ready.
  void Answered(Answer given) {
    answer = std::move(given);
    answered = true;
    if (wake) wake();
  }

  // With the mutex held: a thread that asked `from` (empty for none yet) is to ask `to`.
  bool MoveTo(std::string& from, const std::string& to) {
    if (from == to) return true;
    if (!asking.HasRoom(to)) return false;
    Leave(from);
    asking.Enter(to);
    from = to;
    return true;
  }
  void Leave(const std::string& device) {
    if (!device.empty()) asking.Leave(device);
  }
};

LaunchChecker::LaunchChecker(std::function<void()> wake, std::chrono::milliseconds deadline)
    : shared_(std::make_shared<Shared>()), deadline_(deadline) {
  shared_->wake = std::move(wake);
}

LaunchChecker::~LaunchChecker() {
  const std::lock_guard lock(shared_->mutex);
  shared_->DropCurrent();
  shared_->Close();
}

// The waiting thread starts the checking thread and gives the answer, or gives up at the
// deadline; the checking thread may stay behind in the kernel.
void LaunchChecker::Start(Check check, Launch launch) {
  const std::lock_guard startLock(shared_->mutex);
  shared_->DropCurrent();
  shared_->checking = true;
  const std::uint64_t id = shared_->current;
  if (shared_->checks >= kMostCheckingThreads) {
    shared_->Answered({});
    return;
  }
  const auto checking = [shared = shared_, id, check = std::move(check),
                         launch = std::move(launch)] {
    std::string device;  // the one this thread asks, counted in `asking`
    const EnterDevice enter = [&](const std::string& next) {
      const std::lock_guard lock(shared->mutex);
      return shared->MoveTo(device, next.empty() ? std::string(1, '\0') : next);
    };
    Answer ready{true, check(enter), std::nullopt};
    if (launch && ready.command) {
      {
        const std::lock_guard lock(shared->mutex);
        // Dropped, or given up at the deadline: nothing runs.
        if (!shared->Counts(id) || shared->answered) {
          shared->Leave(device);
          --shared->checks;
          return;
        }
        shared->handedOn = id;
      }
      ready.launched = launch(*ready.command);
    }
    const std::lock_guard lock(shared->mutex);
    shared->Leave(device);
    --shared->checks;
    if (shared->handedOn == id) shared->handedOn = 0;
    if (!shared->Counts(id) || shared->answered) return;
    shared->ready = std::move(ready);
    shared->changed.notify_all();
  };
  const auto waiting = [shared = shared_, id, deadline = deadline_] {
    std::unique_lock lock(shared->mutex);
    shared->changed.wait_for(lock, deadline,
                             [&] { return !shared->Counts(id) || shared->ready.has_value(); });
    if (!shared->Counts(id)) return;
    if (shared->ready) {
      shared->Answered(std::move(*shared->ready));
      shared->ready.reset();
    } else {
      // A launch handed to the shell and hung there (a program on a stalled disk that never
      // gets to run) is given up like a check.
      shared->Answered({});
    }
  };
  const bool started = StartDetached(checking);
  if (started) ++shared_->checks;
  if (!started || !StartDetached(waiting)) {
    // No thread to be had: the launch is given up; a checking thread started answers nobody.
    shared_->Answered({});
    ++shared_->current;
  }
}

void LaunchChecker::Cancel() {
  const std::lock_guard lock(shared_->mutex);
  const auto launched = [](const std::optional<Answer>& a) { return a && a->launched; };
  if ((shared_->handedOn != 0 && shared_->handedOn == shared_->current) ||
      launched(shared_->ready) || launched(shared_->answer))
    return;
  shared_->DropCurrent();
}

bool LaunchChecker::Checking() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->checking;
}

bool LaunchChecker::HandedOn() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->handedOn != 0 && shared_->handedOn == shared_->current;
}

std::optional<LaunchChecker::Answer> LaunchChecker::Take() {
  const std::lock_guard lock(shared_->mutex);
  if (!shared_->answer) return std::nullopt;
  shared_->checking = false;
  return std::exchange(shared_->answer, std::nullopt);
}

}  // namespace zelvan
