#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/shell.h"
#include "support/fakes.h"

namespace zelvan::support {

// A shell whose look at the file system hangs, as it does on a stalled mount, until the test
// releases it; it does not look at anything else while it hangs, as a stalled call cannot.
class StallingShell final : public Shell {
 public:
  OpenOutcome Open(const std::string& file, const std::string& parameters) override {
    return OpenExamined(file, parameters, Examine(file));
  }
  bool Exists(const std::string&) const override { return false; }
  FileFacts Examine(const std::string& file) const override {
    if (std::this_thread::get_id() == windowThread_) {
      ADD_FAILURE() << "the file system was asked on the window's thread";
    }
    std::unique_lock lock(mutex_);
    if (!stallsOn.empty() && !file.starts_with(stallsOn)) {
      FileFacts facts;
      facts.examined = true;
      facts.program = file;
      return facts;
    }
    ++examining_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_; });
    ++examined_;
    changed_.notify_all();
    FileFacts facts;
    facts.examined = true;
    facts.program = file;
    return facts;
  }
  OpenOutcome OpenExamined(const std::string& file, const std::string& parameters,
                           const FileFacts& facts) override {
    EXPECT_TRUE(facts.examined) << "opened without the examined facts";
    calls.push_back({file, parameters});
    return OpenOutcome::Started;
  }

  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Each waits with a deadline and tells whether the state came.
  bool AwaitExamining(int count) const {
    return Await([&] { return examining_ >= count; });
  }
  bool AwaitExamined(int count) const {
    return Await([&] { return examined_ >= count; });
  }
  int Examining() const {
    const std::lock_guard lock(mutex_);
    return examining_;
  }

  std::vector<ShellCall> calls;  // on the window's thread only
  // Where set, only a file that begins with it stalls; set before the first launch.
  std::string stallsOn;

 private:
  template <typename Condition>
  bool Await(Condition condition) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), condition);
  }

  const std::thread::id windowThread_ = std::this_thread::get_id();
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool released_ = false;
  mutable int examining_ = 0;
  mutable int examined_ = 0;
};

}  // namespace zelvan::support
