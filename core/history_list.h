#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvan {

class TextRules;

// An immutable list of history entries, oldest first. The entries lie in one contiguous
// buffer (for a list read from the file, the file's own text, line breaks and all), so that a
// scan runs through memory in order and a million entries cost a few allocations rather than
// a million. Of each entry's upper-cased key only the first eight bytes are kept; the rest is
// worked out when a comparison needs it. Where an entry begins costs a byte and a half: the
// list stays within a small share over the file's own size.
class HistoryList {
 public:
  HistoryList() = default;
  // `text` upper-cases the keys; it must outlive the list.
  HistoryList(const std::vector<std::string_view>& entries, const TextRules& text);

  // The entries of a history file's text, split by the read form; the list keeps the text.
  // `prepare`, when given, readies each large block the list fills.
  static HistoryList FromFileText(
      std::string fileText, const TextRules& text,
      const std::function<void(void* data, std::size_t size)>& prepare = nullptr);

  std::size_t size() const { return keyHeads_.size(); }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t i) const {
    const std::size_t start = Start(i);
    return Entry(start, start + Step(i));
  }

  // The entry upper-cased, as the comparisons without regard to case see it.
  std::string Key(std::size_t i) const;

  // Indices of the entries whose key begins with `upperPrefix`, in order.
  std::vector<std::uint32_t> MatchPrefix(std::string_view upperPrefix) const;
  // The same looked for only among `candidates` (ascending indices of this list), such as the
  // matches of a shorter prefix of `upperPrefix`.
  std::vector<std::uint32_t> MatchPrefix(std::string_view upperPrefix,
                                         const std::vector<std::uint32_t>& candidates) const;

  // Every entry as a view into this list, for writing it out.
  std::vector<std::string_view> Views() const;

  // A copy of this list without entry `index`.
  HistoryList Without(std::size_t index) const;

  // The written form (see FormatHistoryText) of this list's entries but those at `leftOut`
  // (ascending indices), then `added`: cut from the file's text where every entry in it is
  // followed by CR LF, in a few copies; nothing where the text is otherwise.
  std::optional<std::string> WrittenWithout(const std::vector<std::size_t>& leftOut,
                                            std::string_view added) const;

  // The list of a file's text that this list, read from a file, was written to: the text holds
  // each of its entries but those at `leftOut` (ascending indices), then `added`, each followed
  // by CR LF. The keys' heads are this list's, not made again; the list takes the text. Nothing,
  // and the text left as it is, when the text holds anything else, or when this list was not
  // read from a file. `added` holds no CR or LF.
  std::optional<HistoryList> Rewritten(
      std::string& fileText, const std::vector<std::size_t>& leftOut, std::string_view added,
      const std::function<void(void* data, std::size_t size)>& prepare = nullptr) const;

 private:
  // The bytes of line break at the end of the entry that runs from `start` to `end`: in the
  // file's text, where no entry holds a CR or an LF, the CR LF, CR or LF there; else none.
  std::size_t LineBreakLength(std::size_t start, std::size_t end) const {
    if (!fileText_ || end == start) return 0;
    const char last = buffer_[end - 1];
    if (last == '\n') return end - start >= 2 && buffer_[end - 2] == '\r' ? 2 : 1;
    return last == '\r' ? 1 : 0;
  }
  // The entry that runs from `start` up to the next one at `end`.
  std::string_view Entry(std::size_t start, std::size_t end) const {
    return std::string_view(buffer_).substr(start, end - start - LineBreakLength(start, end));
  }
  // Indices of `candidates` (ascending entry indices) whose key begins with `upperPrefix`.
  template <typename Candidates>
  std::vector<std::uint32_t> Matching(std::string_view upperPrefix,
                                      const Candidates& candidates) const;
  // Hands every entry to `visit` with its index, in order, stepping from one to the next.
  template <typename Visit>
  void ForEachEntry(Visit&& visit) const {
    std::size_t start = 0;
    for (std::size_t i = 0; i < size(); ++i) {
      if (i % kBlock == 0) start = blockStarts_[i / kBlock];
      const std::size_t end = start + Step(i);
      visit(i, Entry(start, end));
      start = end;
    }
  }
  // Where entry `i` begins in the buffer.
  std::size_t Start(std::size_t i) const {
    std::size_t start = blockStarts_[i / kBlock];
    for (std::size_t j = i - i % kBlock; j < i; ++j) start += Step(j);
    return start;
  }
  // Bytes from the start of entry `i` to the start of the next one (or the buffer's end).
  std::size_t Step(std::size_t i) const { return steps_[i] != kLongStep ? steps_[i] : LongStep(i); }
  std::size_t LongStep(std::size_t i) const;
  void Reserve(std::size_t count, std::size_t bytes);
  // Adds the entry that begins at `start` and runs `step` bytes up to the next one.
  void Add(std::size_t start, std::size_t step, std::uint64_t keyHead);
  // Adds an entry copied to the end of the buffer.
  void Append(std::string_view entry, std::uint64_t keyHead);
  void AppendWithKey(std::string_view entry, std::string& scratch);
  // The upper-cased key of `entry` as far as it is needed to compare `length` bytes of it,
  // in `key`.
  void KeyPrefix(std::string_view entry, std::size_t length, std::string& key) const;

  const TextRules* text_ = nullptr;
  std::string buffer_;
  bool fileText_ = false;  // the buffer is a file's text, line breaks and all
  bool crlf_ = false;      // and every entry in it is followed by CR LF, as written
  // Where an entry begins: in full for every kBlock-th entry, and for each entry its step to
  // the next one in a byte, kLongStep for the rare longer step kept aside by entry index.
  static constexpr std::size_t kBlock = 16;
  static constexpr std::uint8_t kLongStep = 255;
  std::vector<std::size_t> blockStarts_;
  std::vector<std::uint8_t> steps_;
  std::vector<std::pair<std::size_t, std::size_t>> longSteps_;
  // The first eight bytes of each key, zero-padded: most entries are ruled out by one compare.
  std::vector<std::uint64_t> keyHeads_;
};

}  // namespace zelvan
