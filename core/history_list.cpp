#include "core/history_list.h"

#include <cstring>

#include "core/text_rules.h"

namespace zelvan {

namespace {

std::uint64_t Head(std::string_view text) {
  std::uint64_t head = 0;
  std::memcpy(&head, text.data(), std::min(text.size(), sizeof head));
  return head;
}

std::uint64_t HeadMask(std::size_t length) {
  if (length >= 8) return ~std::uint64_t{0};
  std::uint64_t mask = 0;
  std::memset(&mask, 0xFF, length);
  return mask;
}

}  // namespace

HistoryList::HistoryList(const std::vector<std::string_view>& entries, const TextRules& text) {
  std::size_t bytes = 0;
  for (auto entry : entries) bytes += entry.size();
  Reserve(entries.size(), bytes);
  for (auto entry : entries) Append(entry, text.Upper(entry));
}

HistoryList::HistoryList(const std::vector<std::string_view>& entries,
                         const std::vector<std::string_view>& keys) {
  std::size_t bytes = 0;
  for (auto entry : entries) bytes += entry.size();
  Reserve(entries.size(), bytes);
  for (std::size_t i = 0; i < entries.size(); ++i) Append(entries[i], keys[i]);
}

void HistoryList::Reserve(std::size_t count, std::size_t bytes) {
  entries_.reserve(bytes);
  keys_.reserve(bytes);
  entryStarts_.reserve(count + 1);
  keyStarts_.reserve(count + 1);
  keyHeads_.reserve(count);
}

void HistoryList::Append(std::string_view entry, std::string_view key) {
  entries_ += entry;
  entryStarts_.push_back(entries_.size());
  keys_ += key;
  keyStarts_.push_back(keys_.size());
  keyHeads_.push_back(Head(key));
}

std::vector<std::uint32_t> HistoryList::MatchPrefix(std::string_view upperPrefix) const {
  std::vector<std::uint32_t> matches;
  const std::uint64_t mask = HeadMask(upperPrefix.size());
  const std::uint64_t head = Head(upperPrefix) & mask;
  // A short prefix without NUL bytes is decided by the head alone: a shorter key has a zero
  // byte where the prefix has none.
  const bool headDecides =
      upperPrefix.size() <= sizeof head && upperPrefix.find('\0') == std::string_view::npos;
  for (std::size_t i = 0; i < keyHeads_.size(); ++i) {
    if ((keyHeads_[i] & mask) != head) continue;
    if (headDecides || Key(i).starts_with(upperPrefix)) {
      matches.push_back(static_cast<std::uint32_t>(i));
    }
  }
  return matches;
}

std::vector<std::string_view> HistoryList::Views() const {
  std::vector<std::string_view> views;
  views.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) views.push_back((*this)[i]);
  return views;
}

std::vector<std::string> HistoryList::ToVector() const {
  std::vector<std::string> result;
  result.reserve(size());
  for (std::size_t i = 0; i < size(); ++i) result.emplace_back((*this)[i]);
  return result;
}

HistoryList HistoryList::Without(std::size_t index) const {
  HistoryList copy;
  copy.Reserve(size() - 1, entries_.size());
  for (std::size_t i = 0; i < size(); ++i) {
    if (i != index) copy.Append((*this)[i], Key(i));
  }
  return copy;
}

}  // namespace zelvan
