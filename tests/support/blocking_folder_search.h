#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/folder_search.h"

namespace zelvan::support {

// A folder search that hangs, as a stalled mount does, until the test releases its pattern;
// it does not look at the stop request while it hangs, as a stalled system call cannot.
class BlockingFolderSearch final : public FolderSearch {
 public:
  std::optional<std::vector<FolderEntry>> Search(const std::string& pattern,
                                                 std::stop_token stop) override {
    if (std::this_thread::get_id() == windowThread_) {
      ADD_FAILURE() << "the folder was searched on the window's thread";
      return entries;
    }
    std::unique_lock lock(mutex_);
    started_.push_back(pattern);
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_.count(pattern) > 0; });
    stopSeen_[pattern] = stop.stop_requested();
    ++finished_;
    changed_.notify_all();
    return entries;
  }
  bool IsFolder(const std::string&, const FolderEntry& found) override {
    return found.kind == EntryKind::Folder;
  }
  bool IsFile(const std::string&, const FolderEntry& found) override {
    return found.kind == EntryKind::File;
  }
  // The drive letter and its colon: "C:" and "D:" are two devices. Finding it may ask the
  // file system (a link on the way), so it is never asked on the window's thread either.
  std::string DeviceOf(const std::string& folder) const override {
    if (std::this_thread::get_id() == windowThread_) {
      ADD_FAILURE() << "the device was asked on the window's thread";
    }
    return folder.substr(0, 2);
  }
  void Forget() override {
    const std::lock_guard lock(mutex_);
    ++forgets_;
  }
  bool KeepsListings() const override { return keepsListings; }

  void Release(const std::string& pattern) {
    const std::lock_guard lock(mutex_);
    released_.insert(pattern);
    changed_.notify_all();
  }
  // Each waits with a deadline and tells whether the state came.
  bool AwaitStarted(std::size_t count) {
    return Await([&] { return started_.size() >= count; });
  }
  bool AwaitFinished(int count) {
    return Await([&] { return finished_ >= count; });
  }

  std::vector<std::string> Started() {
    const std::lock_guard lock(mutex_);
    return started_;
  }
  // Whether the search for `pattern` had been told to stop when it was released.
  bool StopSeen(const std::string& pattern) {
    const std::lock_guard lock(mutex_);
    return stopSeen_.at(pattern);
  }
  int Forgets() {
    const std::lock_guard lock(mutex_);
    return forgets_;
  }

  std::vector<FolderEntry> entries;  // what every search brings; set before the first
  bool keepsListings = true;         // as the Linux search; set before the first

 private:
  template <typename Condition>
  bool Await(Condition condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), condition);
  }

  const std::thread::id windowThread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> started_;
  std::set<std::string> released_;
  std::map<std::string, bool> stopSeen_;
  int finished_ = 0;
  int forgets_ = 0;
};

}  // namespace zelvan::support
