// FolderReader over the Linux search: letters typed while a folder is read join that read; the
// search lists the folder once, and only the newest text filters the listing.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/folder_reader.h"
#include "core/path_syntax.h"
#include "core/suggestion_rows.h"
#include "platform/posix/posix_folder_search.h"
#include "support/temp_folder.h"

namespace zelvan {
namespace {

using support::TempFolder;
using support::WriteText;
using Rows = std::vector<std::string>;

timespec MinuteAhead() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  now.tv_sec += 60;
  return now;
}

// The Linux search, its first search held before it begins as a slow folder would hold it; for
// each search it tells whether the folder's listing was kept already (a stopped search answers
// only from a kept listing), and it notes the texts the listing was filtered for.
class HeldSearch final : public FolderSearch {
 public:
  std::optional<std::vector<FolderEntry>> Search(const std::string& pattern,
                                                 std::stop_token stop) override {
    Hold(pattern);
    return inner_.Search(pattern, stop);
  }
  std::optional<FolderMatches> SearchLatest(const std::string& pattern,
                                            const std::function<std::string()>& newest,
                                            std::stop_token stop) override {
    Hold(pattern);
    const auto noted = [&] {
      std::string latest = newest();
      const std::lock_guard lock(mutex_);
      filtered_.push_back(latest);
      return latest;
    };
    return inner_.SearchLatest(pattern, noted, stop);
  }
  bool KeepsListings() const override { return inner_.KeepsListings(); }
  bool IsFolder(const std::string& path, const FolderEntry& found) override {
    return inner_.IsFolder(path, found);
  }
  bool IsFile(const std::string& path, const FolderEntry& found) override {
    return inner_.IsFile(path, found);
  }

  void Release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  bool AwaitSearches(std::size_t count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20),
                             [&] { return searches_.size() >= count; });
  }
  Rows Searches() {
    const std::lock_guard lock(mutex_);
    return searches_;
  }
  Rows Filtered() {
    const std::lock_guard lock(mutex_);
    return filtered_;
  }

 private:
  void Hold(const std::string& pattern) {
    std::stop_source stopped;
    stopped.request_stop();
    const bool kept = inner_.Search(pattern, stopped.get_token()).has_value();
    std::unique_lock lock(mutex_);
    searches_.push_back(pattern + (kept ? " kept" : " read"));
    changed_.notify_all();
    changed_.wait(lock, [&] { return released_ || searches_.size() > 1; });
  }

  PosixFolderSearch inner_{MinuteAhead};
  std::mutex mutex_;
  std::condition_variable changed_;
  Rows searches_;
  Rows filtered_;
  bool released_ = false;
};

TEST(FolderReader, AJoinedReadListsTheFolderOnceAndTheNewestTextFiltersIt) {
  TempFolder folder;
  for (const char* name : {"one", "three", "two", "twelve"}) WriteText(folder / name, "x");
  const auto search = std::make_shared<HeldSearch>();
  std::mutex mutex;
  std::condition_variable woken;
  int wakes = 0;
  FolderReader reader(search, [&] {
    const std::lock_guard lock(mutex);
    ++wakes;
    woken.notify_all();
  });
  const PosixPathSyntax paths;
  const std::string base = folder / "";

  reader.Start(FolderQueryFor(base + "t", paths));
  ASSERT_TRUE(search->AwaitSearches(1));
  for (const char* text : {"tw", "twe"}) reader.Start(FolderQueryFor(base + text, paths));
  search->Release();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(20), [&] { return wakes > 0; }));
  }
  const auto rows = reader.TakeRows();
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->Texts(), (Rows{base + "twelve"}));
  // Listed for the first text, filtered for the newest alone: no row is made for "t".
  EXPECT_EQ(search->Searches(), (Rows{base + "t* read"}));
  EXPECT_EQ(search->Filtered(), (Rows{base + "twe*"}));
}

}  // namespace
}  // namespace zelvan
