#include "core/folder_reader.h"

#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <utility>

#include "core/folder_search.h"
#include "core/newest_job.h"

namespace zelvan {

namespace {

// Reads that hang (a stalled mount) each hold a thread; past this many on one device, a newer
// read of that device waits for one of them to end rather than adding a thread per letter
// typed. Reads of other devices go on as usual.
constexpr int kMostReadingThreadsPerDevice = 4;

// Counts the threads that have not yet found the device of their read, as a device of its own.
const std::string kFindingDevice(1, '\0');

// Two texts name the same folder when all before their last separator is the same.
bool SameFolder(const FolderQuery& a, const FolderQuery& b) {
  const auto folderOf = [](const FolderQuery& query) {
    return std::string_view(query.pattern).substr(0, query.pattern.rfind(query.separator) + 1);
  };
  return a.directory == b.directory && a.separator == b.separator && folderOf(a) == folderOf(b);
}

}  // namespace

struct FolderReader::Read {
  FolderQuery query;
  std::string device;
  std::stop_token stop;
  std::uint64_t id = 0;
};

// What the asking thread and its reading threads share; a reading thread keeps it alive.
// The current job is the read whose rows count.
struct FolderReader::Shared : NewestJobState {
  bool reading = false;
  std::stop_source stop;
  std::optional<FolderRows> rows;
  DeviceThreads threads{kMostReadingThreadsPerDevice};  // reading threads alive by device
  // One slot is enough: only the current read counts, so a newer one takes a waiting one's place.
  std::optional<Read> queued;  // the current read, when its device's threads were busy
  FolderQuery wanted;          // the newest text of the current read's folder

  // With the mutex held: whatever runs stops and its rows will not count.
  void StopCurrent() {
    ++current;
    stop.request_stop();
    reading = false;
    rows.reset();
    queued.reset();
  }
};

// A reading thread's life: its read, then any read queued while it ran, until none is left. A
// new read first walks its folder's path to the device it lies on, moving the thread's count to
// each device as it comes to ask it: a read that would be one too many on a device waits for one
// of that device's threads to come back instead. A read that letters joined filters the folder's
// listing for the newest text once the listing is made; a text typed while it filters is
// filtered for next, from the listing the search keeps.
void FolderReader::ReadOn(const std::shared_ptr<Shared>& shared,
                          const std::shared_ptr<FolderSearch>& folders, Read read) {
  const auto enter = [&](const std::string& device) {
    const std::lock_guard lock(shared->mutex);
    if (!shared->Counts(read.id)) return false;
    if (device == read.device) return true;
    if (!shared->threads.HasRoom(device)) {
      Read waiting = read;
      waiting.device = device;
      shared->queued = std::move(waiting);
      return false;
    }
    shared->threads.Leave(read.device);
    shared->threads.Enter(device);
    read.device = device;
    return true;
  };
  for (;;) {
    const bool found =
        read.device != kFindingDevice || folders->WalkDevices(read.query.directory, enter);
    std::string filtered = read.query.pattern;  // the text the rows are for
    const auto newest = [&] {
      const std::lock_guard lock(shared->mutex);
      if (read.id == shared->current && SameFolder(shared->wanted, read.query))
        filtered = shared->wanted.pattern;
      return filtered;
    };
    std::optional<FolderRows> rows;
    if (found) rows = ListFolderRows(read.query, *folders, read.stop, newest);
    const std::lock_guard lock(shared->mutex);
    const bool counts = found && shared->Counts(read.id) && shared->reading;
    if (counts && shared->wanted.pattern != filtered) {
      read.query = shared->wanted;
      continue;
    }
    if (counts) {
      shared->rows = std::move(rows);
      // Under the mutex: the reader's end clears `wake` under it, so a gone window is never woken.
      shared->wake();
    }
    shared->threads.Leave(read.device);
    if (shared->closed || !shared->queued || !shared->threads.HasRoom(shared->queued->device))
      return;
    read = std::move(*shared->queued);
    shared->queued.reset();
    shared->threads.Enter(read.device);
  }
}

FolderReader::FolderReader(std::shared_ptr<FolderSearch> folders, std::function<void()> wake)
    : shared_(std::make_shared<Shared>()), folders_(std::move(folders)) {
  shared_->wake = std::move(wake);
}

FolderReader::~FolderReader() {
  const std::lock_guard lock(shared_->mutex);
  shared_->StopCurrent();
  shared_->Close();
}

// A text in the folder of the read under way joins it, whether it runs or waits for a thread,
// when the search keeps the listing it makes; once its rows are ready they are that read's
// text's, and a newer text reads anew.
void FolderReader::Start(FolderQuery query) {
  const std::lock_guard lock(shared_->mutex);
  if (folders_->KeepsListings() && shared_->reading && !shared_->rows &&
      SameFolder(shared_->wanted, query)) {
    if (shared_->queued) shared_->queued->query = query;
    shared_->wanted = std::move(query);
    return;
  }
  shared_->StopCurrent();
  shared_->stop = std::stop_source();
  shared_->reading = true;
  shared_->wanted = query;
  Read read{std::move(query), kFindingDevice, shared_->stop.get_token(), shared_->current};
  if (!shared_->threads.HasRoom(read.device)) {
    shared_->queued = std::move(read);
    return;
  }
  if (StartDetached([shared = shared_, folders = folders_, read]() mutable {
        ReadOn(shared, folders, std::move(read));
      })) {
    shared_->threads.Enter(read.device);
  } else {
    // No thread to be had: a running one takes the read up when it ends; with none, the rows
    // stay the history's.
    if (!shared_->threads.Empty()) {
      shared_->queued = std::move(read);
    } else {
      shared_->reading = false;
    }
  }
}

void FolderReader::Cancel() {
  const std::lock_guard lock(shared_->mutex);
  shared_->StopCurrent();
}

bool FolderReader::Reading() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->reading;
}

std::optional<FolderRows> FolderReader::TakeRows() {
  const std::lock_guard lock(shared_->mutex);
  if (!shared_->rows) return std::nullopt;
  shared_->reading = false;
  return std::exchange(shared_->rows, std::nullopt);
}

}  // namespace zelvan
