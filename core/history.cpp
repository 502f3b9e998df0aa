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

std::shared_ptr<const HistoryList> History::ReadFile() const {
  return std::make_shared<const HistoryList>(
      HistoryList::FromFileText(files_.Read(filePath_), text_));
}

void History::Write(const HistoryList& list) const {
  files_.Write(filePath_, FormatHistoryText(list.Views()));
}

void History::RereadAfterFailedRead() {
  if (!lastReadFailed_) return;
  // A file that has gone since holds nothing the list could lose.
  if (files_.IsFile(filePath_)) entries_ = ReadFile();
  lastReadFailed_ = false;
}

void History::LoadHistory() {
  entries_ = std::make_shared<const HistoryList>();
  lastReadFailed_ = false;
  if (!files_.IsFile(filePath_)) return;
  try {
    entries_ = ReadFile();
  } catch (...) {
    lastReadFailed_ = true;
    throw;
  }
}

void History::RecordCommand(std::string_view command) {
  RereadAfterFailedRead();
  const HistoryList& old = *entries_;
  const std::string commandKey = text_.Upper(command);

  std::vector<std::string_view> kept;
  const auto keptIndices = OldestOfEachKey(old, commandKey, text_);
  kept.reserve(keptIndices.size() + 1);
  for (std::size_t i : keptIndices) kept.push_back(old[i]);
  kept.push_back(command);

  files_.Write(filePath_, FormatHistoryText(kept));
  try {
    entries_ = ReadFile();
  } catch (...) {
    // The file holds what was just written; keep that in memory.
    entries_ = std::make_shared<const HistoryList>(kept, text_);
    lastReadFailed_ = true;
    throw;
  }
}

bool History::RemoveCommand(std::string_view command) {
  RereadAfterFailedRead();
  const HistoryList& list = *entries_;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i] == command) {
      entries_ = std::make_shared<const HistoryList>(list.Without(i));
      return true;
    }
  }
  return false;
}

void History::SaveHistory() {
  RereadAfterFailedRead();
  Write(*entries_);
}

}  // namespace zelvan
