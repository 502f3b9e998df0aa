#include "core/folder_reader.h"

#include <cstdint>
#include <mutex>
#include <stop_token>
#include <thread>
#include <utility>

#include "core/folder_search.h"

namespace zelvan {

// What the asking thread and its reading threads share; a reading thread keeps it alive.
struct FolderReader::Shared {
  std::mutex mutex;
  std::uint64_t current = 0;  // the read whose rows count
  bool reading = false;
  bool closed = false;  // the reader is gone: wake nobody
  std::stop_source stop;
  std::optional<std::vector<std::string>> rows;
  std::function<void()> wake;

  // With the mutex held: whatever runs stops and its rows will not count.
  void StopCurrent() {
    ++current;
    stop.request_stop();
    reading = false;
    rows.reset();
  }
};

FolderReader::FolderReader(std::shared_ptr<FolderSearch> folders, std::function<void()> wake)
    : shared_(std::make_shared<Shared>()), folders_(std::move(folders)) {
  shared_->wake = std::move(wake);
}

FolderReader::~FolderReader() {
  const std::lock_guard lock(shared_->mutex);
  shared_->StopCurrent();
  shared_->closed = true;
  shared_->wake = nullptr;
}

void FolderReader::Start(FolderQuery query) {
  std::stop_token stop;
  std::uint64_t read = 0;
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->StopCurrent();
    shared_->stop = std::stop_source();
    shared_->reading = true;
    stop = shared_->stop.get_token();
    read = shared_->current;
  }
  std::thread([shared = shared_, folders = folders_, query = std::move(query), stop, read] {
    auto rows = ListFolderRows(query, *folders, stop);
    const std::lock_guard lock(shared->mutex);
    if (shared->closed || read != shared->current || !shared->reading) return;
    shared->rows = std::move(rows);
    shared->wake();
  }).detach();
}

void FolderReader::Cancel() {
  const std::lock_guard lock(shared_->mutex);
  shared_->StopCurrent();
}

bool FolderReader::Reading() const {
  const std::lock_guard lock(shared_->mutex);
  return shared_->reading;
}

std::optional<std::vector<std::string>> FolderReader::TakeRows() {
  const std::lock_guard lock(shared_->mutex);
  if (!shared_->rows) return std::nullopt;
  shared_->reading = false;
  return std::exchange(shared_->rows, std::nullopt);
}

}  // namespace zelvan
