#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace zelvan {

// What an object whose newest job alone counts shares with the detached threads doing its jobs:
// they keep it alive, and check under its mutex that their job still counts before they touch
// anything else in it.
struct NewestJobState {
  std::mutex mutex;
  std::uint64_t current = 0;  // the job whose result counts
  bool closed = false;        // the owner is gone: wake nobody
  std::function<void()> wake;

  // With the mutex held: job `id` is the current one and its owner is still there.
  bool Counts(std::uint64_t id) const { return !closed && id == current; }
  // With the mutex held: the owner goes, and nobody is woken after.
  void Close() {
    closed = true;
    wake = nullptr;
  }
};

// Job threads alive by the device they ask, hung ones too, so that a stalled disk holds at most
// a few of them.
class DeviceThreads {
 public:
  explicit DeviceThreads(int mostPerDevice) : mostPerDevice_(mostPerDevice) {}

  // One more thread may ask `device`.
  bool HasRoom(const std::string& device) const {
    const auto found = threads_.find(device);
    return found == threads_.end() || found->second < mostPerDevice_;
  }
  void Enter(const std::string& device) { ++threads_[device]; }
  void Leave(const std::string& device) {
    if (--threads_[device] == 0) threads_.erase(device);
  }
  bool Empty() const { return threads_.empty(); }

 private:
  int mostPerDevice_;
  std::map<std::string, int> threads_;
};

// Runs `job` on a thread of its own that nobody waits for; false when no thread could be had.
template <class Job>
bool StartDetached(Job&& job) {
  try {
    std::thread(std::forward<Job>(job)).detach();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

}  // namespace zelvan
