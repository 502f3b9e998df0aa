#include "core/launch_checker.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace zelvan {

namespace {

// Checks that hang (a stalled mount) each hold a thread; past this many a launch is given up.
constexpr int kMostHungChecks = 4;

}  // namespace

// What the asking thread and the launch threads share; a launch thread keeps it alive.
struct LaunchChecker::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t current = 0;  // the launch whose answer counts
  bool checking = false;
  bool closed = false;                                   // the checker is gone: wake nobody
  std::optional<std::optional<CheckedCommand>> checked;  // the current check's result
  std::optional<Answer> answer;
  std::function<void()> wake;
  int checks = 0;  // checking threads alive, hung ones too

  // With the mutex held: the current launch's answer no longer counts.
  void DropCurrent() {
    ++current;
    checking = false;
    checked.reset();
    answer.reset();
    changed.notify_all();
  }

  // With the mutex held: the answer is ready.
  void Answered(Answer ready) {
    answer = std::move(ready);
    if (wake) wake();
  }
};

LaunchChecker::LaunchChecker(std::function<void()> wake, std::chrono::milliseconds deadline)
    : shared_(std::make_shared<Shared>()), deadline_(deadline) {
  shared_->wake = std::move(wake);
}

LaunchChecker::~LaunchChecker() {
  const std::lock_guard lock(shared_->mutex);
  shared_->DropCurrent();
  shared_->closed = true;
  shared_->wake = nullptr;
}

// The waiting thread starts the checking thread and gives the answer, or gives up at the
// deadline; the checking thread may stay behind in the kernel.
void LaunchChecker::Start(Check check) {
  const std::lock_guard lock(shared_->mutex);
  shared_->DropCurrent();
  shared_->checking = true;
  const std::uint64_t id = shared_->current;
  if (shared_->checks >= kMostHungChecks) {
    shared_->Answered({});
    return;
  }
  const auto checking = [shared = shared_, id, check = std::move(check)] {
    auto result = check();
    const std::lock_guard answerLock(shared->mutex);
    --shared->checks;
    if (id != shared->current || shared->closed) return;
    shared->checked = std::move(result);
    shared->changed.notify_all();
  };
  try {
    std::thread(checking).detach();
    ++shared_->checks;
    std::thread([shared = shared_, id, deadline = deadline_] {
      std::unique_lock waitLock(shared->mutex);
      shared->changed.wait_for(waitLock, deadline, [&] {
        return shared->closed || id != shared->current || shared->checked.has_value();
      });
      if (shared->closed || id != shared->current) return;
      if (shared->checked) {
        shared->Answered({true, std::move(*shared->checked)});
        shared->checked.reset();
      } else {
        shared->Answered({});
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread to be had: the launch is given up; a checking thread started answers nobody.
    shared_->Answered({});
    ++shared_->current;
  }
}

void LaunchChecker::Cancel() {
  const std::lock_guard lock(shared_->mutex);
  shared_->DropCurrent();
}

bool LaunchChecker::Checking() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->checking;
}

std::optional<LaunchChecker::Answer> LaunchChecker::Take() {
  const std::lock_guard lock(shared_->mutex);
  if (!shared_->answer) return std::nullopt;
  shared_->checking = false;
  return std::exchange(shared_->answer, std::nullopt);
}

}  // namespace zelvan
