#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zelvan {

class TextRules;

// An immutable list of history entries, oldest first, with each entry's upper-cased key.
// Entries and keys lie in two contiguous buffers, so that a scan runs through memory in order
// and a million entries cost two allocations rather than two million.
class HistoryList {
 public:
  HistoryList() = default;
  HistoryList(const std::vector<std::string_view>& entries, const TextRules& text);

  std::size_t size() const { return entryStarts_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t i) const { return Slice(entries_, entryStarts_, i); }
  std::string_view Key(std::size_t i) const { return Slice(keys_, keyStarts_, i); }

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

  std::string entries_;
  std::vector<std::size_t> entryStarts_{0};
  std::string keys_;
  std::vector<std::size_t> keyStarts_{0};
};

}  // namespace zelvan
