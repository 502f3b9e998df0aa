#include "core/history_list.h"

#include "core/text_rules.h"

namespace zelvan {

HistoryList::HistoryList(const std::vector<std::string_view>& entries, const TextRules& text) {
  std::size_t bytes = 0;
  for (auto entry : entries) bytes += entry.size();
  entries_.reserve(bytes);
  keys_.reserve(bytes);
  entryStarts_.reserve(entries.size() + 1);
  keyStarts_.reserve(entries.size() + 1);
  for (auto entry : entries) {
    entries_ += entry;
    entryStarts_.push_back(entries_.size());
    keys_ += text.Upper(entry);
    keyStarts_.push_back(keys_.size());
  }
}

std::vector<std::string_view> HistoryList::Views() const {
  std::vector<std::string_view> views;
  views.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) views.push_back((*this)[i]);
  return views;
}

namespace {

void CopyWithout(const std::string& buffer, const std::vector<std::size_t>& starts,
                 std::size_t index, std::string& outBuffer, std::vector<std::size_t>& outStarts) {
  const std::size_t cut = starts[index + 1] - starts[index];
  outBuffer.reserve(buffer.size() - cut);
  outBuffer.append(buffer, 0, starts[index]);
  outBuffer.append(buffer, starts[index + 1], std::string::npos);
  outStarts.reserve(starts.size() - 1);
  outStarts.assign(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(index) + 1);
  for (std::size_t i = index + 2; i < starts.size(); ++i) outStarts.push_back(starts[i] - cut);
}

}  // namespace

HistoryList HistoryList::Without(std::size_t index) const {
  HistoryList copy;
  CopyWithout(entries_, entryStarts_, index, copy.entries_, copy.entryStarts_);
  CopyWithout(keys_, keyStarts_, index, copy.keys_, copy.keyStarts_);
  return copy;
}

std::vector<std::string> HistoryList::ToVector() const {
  std::vector<std::string> result;
  result.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) result.emplace_back((*this)[i]);
  return result;
}

}  // namespace zelvan
