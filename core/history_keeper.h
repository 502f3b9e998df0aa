#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/history.h"

namespace zelvan {

// Reads and writes the history on a thread of its own, one step at a time in the order asked,
// so that a stalled disk (a network home) never holds the thread that asked; that thread works
// from the entries the last step left. A record that fails, or has not ended within the
// deadline, is reported once; it is not lost: it is written with the next record that can be,
// or as soon as the hung one ends. Once made, the keeper alone touches the history. A step still
// hung when the keeper goes hangs alone, holding the history it shares.
class HistoryKeeper {
 public:
  // `wake` runs on another thread once a step has ended or hangs past the deadline; it must only
  // arrange for TakeNews to be called on the asking thread, and return at once.
  HistoryKeeper(std::shared_ptr<History> history, std::function<void()> wake,
                std::chrono::milliseconds deadline);
  ~HistoryKeeper();
  HistoryKeeper(const HistoryKeeper&) = delete;
  HistoryKeeper& operator=(const HistoryKeeper&) = delete;

  // History::LoadHistory.
  void Load();
  // History::RecordCommand, after the records that failed before, oldest first.
  void Record(std::string command);
  // History::RemoveCommand and SaveHistory. The entries lose the command at once.
  void Remove(const std::string& command);

  // The entries as the last step left them (with a removal asked since already applied).
  std::shared_ptr<const HistoryList> Entries() const;
  // Waits up to `deadline` for the load asked for to end; tells whether it did.
  bool AwaitLoaded(std::chrono::milliseconds deadline) const;

  // What has come since the last call: whether the entries changed, and the error to report
  // (the first of those since), if any.
  struct News {
    bool changed = false;
    std::exception_ptr error;
  };
  News TakeNews();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
};

}  // namespace zelvan
