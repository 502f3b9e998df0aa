#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

class TextRules;

// An immutable list of history entries, oldest first, with each entry's upper-cased key.
// Entries and keys lie in two contiguous buffers, so that a scan runs through memory in order
// and a million entries cost a few allocations rather than two million.
class HistoryList {
 public:
  HistoryList() = default;
  // Upper-cases every entry for its key.
  HistoryList(const std::vector<std::string_view>& entries, const TextRules& text);
  // Takes keys already known; `keys[i]` is the upper-cased `entries[i]`.
  HistoryList(const std::vector<std::string_view>& entries,
              const std::vector<std::string_view>& keys);

  std::size_t size() const { return entryStarts_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t i) const { return Slice(entries_, entryStarts_, i); }
  std::string_view Key(std::size_t i) const { return Slice(keys_, keyStarts_, i); }

  // Indices of the entries whose key begins with `upperPrefix`, in order.
  std::vector<std::uint32_t> MatchPrefix(std::string_view upperPrefix) const;

  // Every entry as a view into this list, for writing it out.
  std::vector<std::string_view> Views() const;
  std::vector<std::string> ToVector() const;

  // A copy of this list without entry `index`; keys are kept, not computed again.
  HistoryList Without(std::size_t index) const;

 private:
  static std::string_view Slice(const std::string& buffer, const std::vector<std::size_t>& starts,
                                std::size_t i) {
    return std::string_view(buffer).substr(starts[i], starts[i + 1] - starts[i]);
  }
  void Reserve(std::size_t count, std::size_t bytes);
  void Append(std::string_view entry, std::string_view key);

  std::string entries_;
  std::vector<std::size_t> entryStarts_{0};
  std::string keys_;
  std::vector<std::size_t> keyStarts_{0};
  // The first eight bytes of each key, zero-padded: most entries are ruled out by one compare.
  std::vector<std::uint64_t> keyHeads_;
};

}  // namespace zelvan
