#include "core/history.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "core/file_store.h"
#include "core/history_format.h"
#include "core/text_rules.h"

namespace zelvan {

namespace {

// Indices of the entries to keep: the oldest of each group of equal keys, and none whose key
// is `dropKey`. An open-addressing table of indices keeps this linear without an allocation
// per entry.
std::vector<std::size_t> OldestOfEachKey(const HistoryList& list, std::string_view dropKey,
                                         const TextRules& text) {
  std::string keys;
  std::vector<std::size_t> starts{0};
  starts.reserve(list.size() + 1);
  for (std::size_t i = 0; i < list.size(); ++i) {
    text.AppendUpper(list[i], keys);
    starts.push_back(keys.size());
  }
  const auto key = [&](std::size_t i) {
    return std::string_view(keys).substr(starts[i], starts[i + 1] - starts[i]);
  };

  constexpr std::uint32_t kEmpty = UINT32_MAX;
  std::size_t capacity = 16;
  while (capacity < list.size() * 2) capacity *= 2;
  const std::size_t mask = capacity - 1;
  std::vector<std::uint32_t> slots(capacity, kEmpty);
  const std::hash<std::string_view> hash;

  std::vector<std::size_t> kept;
  kept.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (key(i) == dropKey) continue;
    std::size_t slot = hash(key(i)) & mask;
    bool duplicate = false;
    for (; slots[slot] != kEmpty; slot = (slot + 1) & mask) {
      if (key(slots[slot]) == key(i)) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) continue;
    slots[slot] = static_cast<std::uint32_t>(i);
    kept.push_back(i);
  }
  return kept;
}

}  // namespace

History::History(FileStore& files, const TextRules& text, std::string filePath)
    : files_(files),
      text_(text),
      filePath_(std::move(filePath)),
      entries_(std::make_shared<const HistoryList>()) {}

void History::Adopt(std::string bytes) {
  entries_ = std::make_shared<const HistoryList>(HistoryList::FromFileText(
      std::move(bytes), text_,
      [this](void* data, std::size_t size) { files_.PrepareBlock(data, size); }));
}

void History::Know(FileStamp stamp, std::string_view bytes) {
  // Hashed only where the stamp cannot tell: fine times cost no pass over the bytes.
  knownHash_ = stamp.exists && !stamp.FineTimes() ? std::hash<std::string_view>()(bytes) : 0;
  known_ = std::move(stamp);
}

void History::WriteFile(std::string_view bytes) {
  files_.Write(filePath_, bytes);
  Know(files_.Stamp(filePath_), bytes);
  unsavedRemovals_.clear();
}

bool History::RemoveFirst(std::string_view command) {
  const HistoryList& list = *entries_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == command) {
      entries_ = std::make_shared<const HistoryList>(list.Without(i));
      return true;
    }
  }
  return false;
}

// The stamp is taken before the bytes are read: a change in between makes the next write
// read again rather than miss it.
void History::RereadIfChanged() {
  FileStamp now = files_.Stamp(filePath_);
  const bool sameStamp = !lastReadFailed_ && now == known_;
  if (sameStamp && (!now.exists || now.FineTimes())) return;
  // A file that has gone since holds nothing the list could lose.
  std::string bytes;
  const bool exists = now.exists;
  if (exists) {
    lastReadFailed_ = true;
    bytes = files_.Read(filePath_);
    if (sameStamp && std::hash<std::string_view>()(bytes) == knownHash_) {
      lastReadFailed_ = false;
      return;
    }
  }
  Know(std::move(now), bytes);
  if (exists) {
    Adopt(std::move(bytes));
    for (const auto& command : unsavedRemovals_) RemoveFirst(command);
  }
  lastReadFailed_ = false;
}

void History::LoadHistory() {
  entries_ = std::make_shared<const HistoryList>();
  lastReadFailed_ = false;
  unsavedRemovals_.clear();
  files_.RemoveLeftovers(filePath_);
  FileStamp stamp = files_.Stamp(filePath_);
  Know(stamp, {});
  if (!files_.IsFile(filePath_)) return;
  try {
    std::string bytes = files_.Read(filePath_);
    Know(std::move(stamp), bytes);
    Adopt(std::move(bytes));
  } catch (...) {
    lastReadFailed_ = true;
    throw;
  }
}

void History::RecordCommand(std::string_view command) {
  auto lock = files_.Lock(filePath_);
  RereadIfChanged();
  const HistoryList& old = *entries_;
  const std::string commandKey = text_.Upper(command);

  std::vector<std::string_view> kept;
  const auto keptIndices = OldestOfEachKey(old, commandKey, text_);
  kept.reserve(keptIndices.size() + 1);
  for (std::size_t i : keptIndices) kept.push_back(old[i]);
  kept.push_back(command);

  WriteFile(FormatHistoryText(kept));
  // The read-back changes nothing on disk: other copies need not wait for it. Should one write
  // meanwhile, its file differs from the stamp just taken and is read again before a change.
  lock.reset();
  try {
    Adopt(files_.Read(filePath_));
  } catch (...) {
    // The file holds what was just written; keep that in memory.
    entries_ = std::make_shared<const HistoryList>(kept, text_);
    lastReadFailed_ = true;
    throw;
  }
}

bool History::RemoveCommand(std::string_view command) {
  RereadIfChanged();
  if (!RemoveFirst(command)) return false;
  unsavedRemovals_.emplace_back(command);
  return true;
}

void History::SaveHistory() {
  try {
    const auto lock = files_.Lock(filePath_);
    RereadIfChanged();
    WriteFile(FormatHistoryText(entries_->Views()));
  } catch (...) {
    // The user was told the removal did not reach the file: it stays in this copy's list for
    // a file that has not changed since, but never takes an entry from a newer file, where
    // the same command may have been recorded again meanwhile.
    unsavedRemovals_.clear();
    throw;
  }
}

}  // namespace zelvan
