#include "core/history_keeper.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "core/file_errors.h"
#include "core/user_texts.h"

namespace zelvan {

namespace {

enum class StepKind { Load, Record, Remove };

struct Step {
  StepKind kind;
  std::string command;
  std::chrono::steady_clock::time_point asked = std::chrono::steady_clock::now();
  bool told = false;  // reported as not ended in time
};

// The list without the first entry equal to `command` byte for byte, as History removes it.
std::shared_ptr<const HistoryList> WithoutFirst(std::shared_ptr<const HistoryList> list,
                                                const std::string& command) {
  for (std::size_t i = 0; i < list->size(); ++i) {
    if ((*list)[i] == command) return std::make_shared<const HistoryList>(list->Without(i));
  }
  return list;
}

}  // namespace

// What the asking thread, the working thread and the watching thread share; the two threads
// keep it alive.
struct HistoryKeeper::Shared {
  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<History> history;  // touched by the working thread alone
  std::function<void()> wake;
  std::chrono::milliseconds deadline{};
  std::deque<Step> steps;
  std::vector<std::string> unwritten;  // records not written yet, oldest first
  std::shared_ptr<const HistoryList> entries;
  bool loading = false;
  bool closed = false;          // the keeper is gone: wake nobody, end once the steps are done
  std::optional<Step> working;  // the step under way
  bool hangTold = false;        // a hang has been told and no step has ended since
  bool newsChanged = false;
  std::exception_ptr newsError;

  // With the mutex held.
  void Tell(std::exception_ptr error) {
    if (error && !newsError) newsError = std::move(error);
    if (!closed && wake) wake();
  }

  void Work() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return closed || !steps.empty(); });
      if (steps.empty()) return;  // closed, and nothing left to write
      working = std::move(steps.front());
      steps.pop_front();
      const Step step = *working;
      if (step.kind == StepKind::Record) unwritten.push_back(step.command);
      const std::vector<std::string> toWrite =
          step.kind == StepKind::Record ? unwritten : std::vector<std::string>{};
      changed.notify_all();
      lock.unlock();

      std::exception_ptr error;
      std::size_t written = 0;
      try {
        switch (step.kind) {
          case StepKind::Load:
            history->LoadHistory();
            break;
          case StepKind::Record:
            for (const std::string& command : toWrite) {
              history->RecordCommand(command);
              ++written;
            }
            break;
          case StepKind::Remove:
            if (history->RemoveCommand(step.command)) history->SaveHistory();
            break;
        }
      } catch (...) {
        error = std::current_exception();
      }
      auto after = history->Entries();

      lock.lock();
      unwritten.erase(unwritten.begin(), unwritten.begin() + static_cast<std::ptrdiff_t>(written));
      // Removals asked for meanwhile stay applied until their step has run.
      for (const Step& waiting : steps) {
        if (waiting.kind == StepKind::Remove)
          after = WithoutFirst(std::move(after), waiting.command);
      }
      entries = std::move(after);
      if (step.kind == StepKind::Load) loading = false;
      const bool told = working->told;
      working.reset();
      hangTold = false;
      newsChanged = true;
      // A step already told as hung is not told again when it fails after all.
      Tell(told ? nullptr : error);
      changed.notify_all();
    }
  }

  // With the mutex held: the oldest record or removal not yet told of, whether under way or
  // waiting for one that is; nothing when none.
  Step* Untold() {
    if (hangTold) return nullptr;  // the disk has not answered since it was told
    if (working && working->kind != StepKind::Load && !working->told) return &*working;
    for (Step& step : steps) {
      if (step.kind != StepKind::Load && !step.told) return &step;
    }
    return nullptr;
  }

  // Tells once when a record or a removal has not ended within the deadline, for it and every
  // one asked for until a step ends again: one stall, one report. A load that hangs is not
  // reported: the list fills once it ends, and start-up goes on meanwhile.
  void Watch() {
    std::unique_lock lock(mutex);
    for (;;) {
      if (closed && steps.empty() && !working) return;
      Step* untold = Untold();
      if (!untold) {
        changed.wait(lock);
        continue;
      }
      const auto due = untold->asked + deadline;
      if (std::chrono::steady_clock::now() < due) {
        changed.wait_until(lock, due);
        continue;
      }
      if (working && working->kind != StepKind::Load) working->told = true;
      for (Step& step : steps) step.told = step.kind != StepKind::Load;
      hangTold = true;
      Tell(
          std::make_exception_ptr(FileCreateError(history->FilePath(), texts::kDiskDoesNotAnswer)));
    }
  }
};

HistoryKeeper::HistoryKeeper(std::shared_ptr<History> history, std::function<void()> wake,
                             std::chrono::milliseconds deadline)
    : shared_(std::make_shared<Shared>()) {
  shared_->entries = history->Entries();
  shared_->history = std::move(history);
  shared_->wake = std::move(wake);
  shared_->deadline = deadline;
  std::thread([shared = shared_] { shared->Work(); }).detach();
  std::thread([shared = shared_] { shared->Watch(); }).detach();
}

// Records asked for just before the end are still written: the keeper waits for them a while,
// the window gone already, and leaves a hung step to end alone.
HistoryKeeper::~HistoryKeeper() {
  std::unique_lock lock(shared_->mutex);
  shared_->closed = true;
  shared_->wake = nullptr;
  shared_->changed.notify_all();
  shared_->changed.wait_for(lock, shared_->deadline,
                            [&] { return shared_->steps.empty() && !shared_->working; });
}

void HistoryKeeper::Load() {
  const std::lock_guard lock(shared_->mutex);
  shared_->loading = true;
  shared_->steps.push_back({StepKind::Load, {}});
  shared_->changed.notify_all();
}

void HistoryKeeper::Record(std::string command) {
  const std::lock_guard lock(shared_->mutex);
  shared_->steps.push_back({StepKind::Record, std::move(command)});
  // Asked while the disk is told not to answer: the same stall, told already.
  shared_->steps.back().told = shared_->hangTold;
  shared_->changed.notify_all();
}

void HistoryKeeper::Remove(const std::string& command) {
  const std::lock_guard lock(shared_->mutex);
  shared_->entries = WithoutFirst(shared_->entries, command);
  shared_->steps.push_back({StepKind::Remove, command});
  shared_->steps.back().told = shared_->hangTold;
  shared_->changed.notify_all();
}

std::shared_ptr<const HistoryList> HistoryKeeper::Entries() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->entries;
}

bool HistoryKeeper::AwaitLoaded(std::chrono::milliseconds deadline) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(lock, deadline, [&] { return !shared_->loading; });
}

HistoryKeeper::News HistoryKeeper::TakeNews() {
  const std::lock_guard lock(shared_->mutex);
  News news{std::exchange(shared_->newsChanged, false), std::exchange(shared_->newsError, nullptr)};
  return news;
}

}  // namespace zelvan
