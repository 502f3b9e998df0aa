/*
 * Packs history entries into one buffer and finds them again by offsets, so a list can be built,
 * searched and copied without a string per entry. Entries come either from a file's text, which
 * becomes the buffer with its line breaks, or from views copied end to end; both paths go through
 * Add, which keeps the offset tables and the key heads in step. Prefix searches test the stored
 * heads first and upper-case an entry again only when those eight bytes cannot decide. When the
 * history is written, WrittenWithout cuts the new file text from the old, and Rewritten builds the
 * list for such a text without making the kept keys again.
 */
#include "core/history_list.h"

#include <algorithm>
#include <cstring>

#include "core/history_format.h"
#include "core/text_rules.h"

namespace zelvan {

namespace {

// The bytes are copied in memory order, so the number depends on the machine's byte order; it
// serves for equality tests against other heads and masks, not for sorting.
std::uint64_t Head(std::string_view text) {
  std::uint64_t head = 0;
  std::memcpy(&head, text.data(), std::min(text.size(), sizeof head));
  return head;
}

// Sets the bytes that Head fills from the first `length` characters, on either byte order. Length
// 0 gives an empty mask, which lets every head through.
std::uint64_t HeadMask(std::size_t length) {
  if (length >= 8) return ~std::uint64_t{0};
  std::uint64_t mask = 0;
  std::memset(&mask, 0xFF, length);
  return mask;
}

}  // namespace

HistoryList::HistoryList(const std::vector<std::string_view>& entries, const TextRules& text)
    : text_(&text) {
  std::size_t bytes = 0;
  for (auto entry : entries) bytes += entry.size();
  Reserve(entries.size(), bytes);
  std::string scratch;
  for (auto entry : entries) AppendWithKey(entry, scratch);
}

HistoryList HistoryList::FromFileText(
    std::string fileText, const TextRules& text,
    const std::function<void(void* data, std::size_t size)>& prepare) {
  HistoryList list;
  list.text_ = &text;
  list.fileText_ = true;
  list.buffer_ = std::move(fileText);
  // Taken only after the move, since the offsets below are measured from the list's own buffer.
  const std::string_view all(list.buffer_);
  const auto lines = static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n'));
  list.blockStarts_.reserve(lines / kBlock + 1);
  // One more than the line breaks, for a last entry that has none; staying within it keeps the
  // blocks given to `prepare` from being reallocated.
  list.steps_.reserve(lines + 1);
  list.keyHeads_.reserve(lines + 1);
  if (prepare) {
    prepare(list.steps_.data(), list.steps_.capacity() * sizeof list.steps_[0]);
    prepare(list.keyHeads_.data(), list.keyHeads_.capacity() * sizeof list.keyHeads_[0]);
  }
  // One scratch key for every entry: the list costs a few allocations, not one per entry. An
  // entry's step is known once the next one begins.
  std::string scratch;
  std::size_t start = 0;
  std::uint64_t head = 0;
  bool pending = false;
  ForEachHistoryEntry(all, [&](std::string_view entry) {
    const auto next = static_cast<std::size_t>(entry.data() - all.data());
    // Adds the previous entry, so this must come before `head` and `start` are overwritten with
    // the new one's.
    if (pending) list.Add(start, next - start, head);
    list.KeyPrefix(entry, sizeof(std::uint64_t), scratch);
    start = next;
    head = Head(scratch);
    pending = true;
  });
  if (pending) list.Add(start, all.size() - start, head);
  // As many entries as LFs and as CRs: every line break is a CR LF, and the last entry has one.
  list.crlf_ = list.size() == lines &&
               static_cast<std::size_t>(std::count(all.begin(), all.end(), '\r')) == lines;
  return list;
}

void HistoryList::AppendWithKey(std::string_view entry, std::string& scratch) {
  KeyPrefix(entry, sizeof(std::uint64_t), scratch);
  Append(entry, Head(scratch));
}

void HistoryList::KeyPrefix(std::string_view entry, std::size_t length, std::string& key) const {
  key.clear();
  text_->AppendUpperHead(entry, length, key);
}

void HistoryList::Reserve(std::size_t count, std::size_t bytes) {
  buffer_.reserve(bytes);
  blockStarts_.reserve(count / kBlock + 1);
  steps_.reserve(count);
  keyHeads_.reserve(count);
}

void HistoryList::Add(std::size_t start, std::size_t step, std::uint64_t keyHead) {
  // The size of keyHeads_ is the entry count, so its push comes last.
  const std::size_t index = keyHeads_.size();
  if (index % kBlock == 0) blockStarts_.push_back(start);
  // A step of 254 still fits the byte. A step of 300 for entry 20 stores 255 there and the pair
  // (20, 300) aside; indices only grow, so longSteps_ stays sorted for LongStep's binary search.
  if (step < kLongStep) {
    steps_.push_back(static_cast<std::uint8_t>(step));
  } else {
    steps_.push_back(kLongStep);
    longSteps_.emplace_back(index, step);
  }
  keyHeads_.push_back(keyHead);
}

// Valid only for an entry marked kLongStep: its pair is then present, and (i, 0) sorts just before
// it, as its step is at least 255.
std::size_t HistoryList::LongStep(std::size_t i) const {
  const auto found = std::lower_bound(longSteps_.begin(), longSteps_.end(),
                                      std::pair<std::size_t, std::size_t>(i, 0));
  return found->second;
}

void HistoryList::Append(std::string_view entry, std::uint64_t keyHead) {
  // Must come before the text is added, while the buffer's size is still the entry's start.
  Add(buffer_.size(), entry.size(), keyHead);
  buffer_ += entry;
}

std::string HistoryList::Key(std::size_t i) const { return text_->Upper((*this)[i]); }

template <typename Candidates>
std::vector<std::uint32_t> HistoryList::Matching(std::string_view upperPrefix,
                                                 const Candidates& candidates) const {
  std::vector<std::uint32_t> matches;
  const std::uint64_t mask = HeadMask(upperPrefix.size());
  const std::uint64_t head = Head(upperPrefix) & mask;
  // A short prefix without NUL bytes is decided by the head alone: a shorter key has a zero
  // byte where the prefix has none.
  const bool headDecides =
      upperPrefix.size() <= sizeof head && upperPrefix.find('\0') == std::string_view::npos;
  std::string key;
  for (const std::uint32_t i : candidates) {
    if ((keyHeads_[i] & mask) != head) continue;
    if (!headDecides) {
      KeyPrefix((*this)[i], upperPrefix.size(), key);
      if (!key.starts_with(upperPrefix)) continue;
    }
    matches.push_back(i);
  }
  return matches;
}

namespace {

// Every index below `count`, in order, for a loop over all entries (std::views::iota does not
// build with every standard library the program is compiled against).
struct AllIndices {
  struct Iterator {
    std::uint32_t i;
    std::uint32_t operator*() const { return i; }
    Iterator& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return i != other.i; }
  };
  std::uint32_t count;
  Iterator begin() const { return {0}; }
  Iterator end() const { return {count}; }
};

}  // namespace

std::vector<std::uint32_t> HistoryList::MatchPrefix(std::string_view upperPrefix) const {
  return Matching(upperPrefix, AllIndices{static_cast<std::uint32_t>(size())});
}

std::vector<std::uint32_t> HistoryList::MatchPrefix(
    std::string_view upperPrefix, const std::vector<std::uint32_t>& candidates) const {
  return Matching(upperPrefix, candidates);
}

// The views point into this list's buffer and must not outlive it.
std::vector<std::string_view> HistoryList::Views() const {
  std::vector<std::string_view> views;
  views.reserve(size());
  ForEachEntry([&](std::size_t, std::string_view entry) { views.push_back(entry); });
  return views;
}

// Needs a valid `index`, as the reserve counts on one entry fewer. The copy holds bare entries
// without line breaks, so WrittenWithout and Rewritten return nothing for it.
HistoryList HistoryList::Without(std::size_t index) const {
  HistoryList copy;
  copy.text_ = text_;
  copy.Reserve(size() - 1, buffer_.size());
  ForEachEntry([&](std::size_t i, std::string_view entry) {
    if (i != index) copy.Append(entry, keyHeads_[i]);
  });
  return copy;
}

std::optional<HistoryList> HistoryList::Rewritten(
    std::string& fileText, const std::vector<std::size_t>& leftOut, std::string_view added,
    const std::function<void(void* data, std::size_t size)>& prepare) const {
  // The size check also keeps `count` below from wrapping around.
  if (!fileText_ || leftOut.size() > size()) return std::nullopt;
  HistoryList list;
  list.text_ = text_;
  list.fileText_ = true;
  const std::size_t count = size() - leftOut.size() + 1;
  list.blockStarts_.reserve(count / kBlock + 1);
  list.steps_.reserve(count);
  list.keyHeads_.reserve(count);
  if (prepare) {
    prepare(list.steps_.data(), list.steps_.capacity() * sizeof list.steps_[0]);
    prepare(list.keyHeads_.data(), list.keyHeads_.capacity() * sizeof list.keyHeads_[0]);
  }
  const std::string_view text(fileText);
  std::size_t at = 0;
  // Whether the text holds `entry` and a CR LF at `at`.
  const auto holds = [&](std::string_view entry) {
    // The length is tested first, so the two line break bytes are read within the text; `at` moves
    // only past what was found, so the subtraction cannot wrap.
    return text.size() - at >= entry.size() + 2 && text.compare(at, entry.size(), entry) == 0 &&
           text[at + entry.size()] == '\r' && text[at + entry.size() + 1] == '\n';
  };
  bool same = true;
  std::size_t nextLeftOut = 0;
  ForEachEntry([&](std::size_t i, std::string_view entry) {
    if (nextLeftOut < leftOut.size() && i == leftOut[nextLeftOut]) {
      ++nextLeftOut;
      return;
    }
    if (!same || !holds(entry)) {
      // ForEachEntry cannot be stopped early, so the remaining entries are just passed over.
      same = false;
      return;
    }
    list.Add(at, entry.size() + 2, keyHeads_[i]);
    at += entry.size() + 2;
  });
  // An index in `leftOut` that is repeated, out of order or past the end stops the cursor short,
  // and the text is refused. The last test refuses text after `added`.
  if (!same || nextLeftOut != leftOut.size() || !holds(added) ||
      at + added.size() + 2 != text.size()) {
    return std::nullopt;
  }
  std::string scratch;
  KeyPrefix(added, sizeof(std::uint64_t), scratch);
  list.Add(at, added.size() + 2, Head(scratch));
  // Moved only after every check has passed, so the caller keeps its text on failure.
  list.buffer_ = std::move(fileText);
  list.crlf_ = true;
  return list;
}

std::optional<std::string> HistoryList::WrittenWithout(const std::vector<std::size_t>& leftOut,
                                                       std::string_view added) const {
  if (!crlf_) return std::nullopt;
  std::string text;
  text.reserve(buffer_.size() + added.size() + 2);
  std::size_t from = 0;
  // Each step covers the entry and its CR LF. Leaving out entry 1 of "a", "b", "c" copies bytes 0
  // to 2, resumes at 6 and copies "c" with its break. Descending indices would make `start - from`
  // wrap.
  for (const std::size_t i : leftOut) {
    const std::size_t start = Start(i);
    text.append(buffer_, from, start - from);
    from = start + Step(i);
  }
  text.append(buffer_, from, std::string::npos);
  text += added;
  text += "\r\n";
  return text;
}

}  // namespace zelvan
