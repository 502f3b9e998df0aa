#include "core/history.h"

#include <unordered_set>
#include <vector>

#include "core/file_store.h"
#include "core/history_format.h"
#include "core/text_rules.h"

namespace zelvan {

History::History(FileStore& files, const TextRules& text, std::string filePath)
    : files_(files),
      text_(text),
      filePath_(std::move(filePath)),
      entries_(std::make_shared<const HistoryList>()) {}

std::shared_ptr<const HistoryList> History::ReadFile() const {
  const std::string bytes = files_.Read(filePath_);
  return std::make_shared<const HistoryList>(ParseHistoryText(bytes), text_);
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
  kept.reserve(old.size() + 1);
  std::unordered_set<std::string_view> seenKeys;
  seenKeys.reserve(old.size());
  for (std::size_t i = 0; i < old.size(); ++i) {
    const std::string_view key = old.Key(i);
    if (key == commandKey || !seenKeys.insert(key).second) continue;
    kept.push_back(old[i]);
  }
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
