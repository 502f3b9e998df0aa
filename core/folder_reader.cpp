#include "core/folder_reader.h"

#include <cstdint>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <utility>

#include "core/folder_search.h"

namespace zelvan {

namespace {

// Reads that hang (a stalled mount) each hold a thread; past this many, a newer read waits for
// one of them to end rather than adding a thread per letter typed.
constexpr int kMostReadingThreads = 4;

}  // namespace

struct FolderReader::Read {
  FolderQuery query;
  std::stop_token stop;
  std::uint64_t id = 0;
};

// What the asking thread and its reading threads share; a reading thread keeps it alive.
struct FolderReader::Shared {
  std::mutex mutex;
  std::uint64_t current = 0;  // the read whose rows count
  bool reading = false;
  bool closed = false;  // the reader is gone: wake nobody
  std::stop_source stop;
  std::optional<std::vector<std::string>> rows;
  std::function<void()> wake;
  int threads = 0;             // reading threads alive, hung ones too
  std::optional<Read> queued;  // the current read, when every thread was busy

  // With the mutex held: whatever runs stops and its rows will not count.
  void StopCurrent() {
    ++current;
    stop.request_stop();
    reading = false;
    rows.reset();
    queued.reset();
  }
};

// A reading thread's life: its read, then any read queued while it ran, until none is left.
void FolderReader::ReadOn(const std::shared_ptr<Shared>& shared,
                          const std::shared_ptr<FolderSearch>& folders, Read read) {
  for (;;) {
    auto rows = ListFolderRows(read.query, *folders, read.stop);
    const std::lock_guard lock(shared->mutex);
    if (!shared->closed && read.id == shared->current && shared->reading) {
      shared->rows = std::move(rows);
      shared->wake();
    }
    if (shared->closed || !shared->queued) {
      --shared->threads;
      return;
    }
    read = std::move(*shared->queued);
    shared->queued.reset();
  }
}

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
  const std::lock_guard lock(shared_->mutex);
  shared_->StopCurrent();
  shared_->stop = std::stop_source();
  shared_->reading = true;
  Read read{std::move(query), shared_->stop.get_token(), shared_->current};
  if (shared_->threads >= kMostReadingThreads) {
    shared_->queued = std::move(read);
    return;
  }
  try {
    std::thread(ReadOn, shared_, folders_, read).detach();
    ++shared_->threads;
  } catch (const std::system_error&) {
    // No thread to be had: a running one takes the read up when it ends; with none, the rows
    // stay the history's.
    if (shared_->threads > 0) {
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

std::optional<std::vector<std::string>> FolderReader::TakeRows() {
  const std::lock_guard lock(shared_->mutex);
  if (!shared_->rows) return std::nullopt;
  shared_->reading = false;
  return std::exchange(shared_->rows, std::nullopt);
}

}  // namespace zelvan
