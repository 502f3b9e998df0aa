#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

class TextRules;

// An immutable list of history entries, oldest first. The entries lie in one contiguous
// buffer, so that a scan runs through memory in order and a million entries cost a few
// allocations rather than a million. Of each entry's upper-cased key only the first eight
// bytes are kept; the rest is worked out when a comparison needs it.
class HistoryList {
 public:
  HistoryList() = default;
  // `text` upper-cases the keys; it must outlive the list.
  HistoryList(const std::vector<std::string_view>& entries, const TextRules& text);

  std::size_t size() const { return entryStarts_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t i) const {
    return std::string_view(entries_).substr(entryStarts_[i],
                                             entryStarts_[i + 1] - entryStarts_[i]);
  }

  // The entry upper-cased, as the comparisons without regard to case see it.
  std::string Key(std::size_t i) const;

  // Indices of the entries whose key begins with `upperPrefix`, in order.
  std::vector<std::uint32_t> MatchPrefix(std::string_view upperPrefix) const;

  // Every entry as a view into this list, for writing it out.
  std::vector<std::string_view> Views() const;
  std::vector<std::string> ToVector() const;

  // A copy of this list without entry `index`.
  HistoryList Without(std::size_t index) const;

 private:
  void Reserve(std::size_t count, std::size_t bytes);
  void Append(std::string_view entry, std::uint64_t keyHead);
  // The upper-cased key of `entry` as far as it is needed to compare `length` bytes of it.
  std::string KeyPrefix(std::string_view entry, std::size_t length) const;

  const TextRules* text_ = nullptr;
  std::string entries_;
  std::vector<std::size_t> entryStarts_{0};
  // The first eight bytes of each key, zero-padded: most entries are ruled out by one compare.
  std::vector<std::uint64_t> keyHeads_;
};

}  // namespace zelvan
