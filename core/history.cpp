#include "core/history.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <vector>

#include "core/file_store.h"
#include "core/history_encoding.h"
#include "core/history_format.h"
#include "core/text_rules.h"
// Picked by CMake for the compiler, from platform/compiler/.
#include "memory_hint.h"

namespace zelvan {

namespace {

// Indices of the entries a record leaves out, ascending: every one whose key is `dropKey`,
// and every later one of each group of equal keys. The keys are made one at a time and only
// their hashes kept; an open-addressing table of indices then finds equal hashes, whose keys
// are made again to compare. The table is larger than the caches and met at random: the slot
// an entry a few places on will need is fetched while this one's is looked at.
std::vector<std::size_t> LeftOut(const HistoryList& list, std::string_view dropKey,
                                 const TextRules& text) {
  const std::size_t count = list.size();
  const std::hash<std::string_view> hash;
  std::vector<std::size_t> hashes(count);
  std::vector<std::size_t> dropped;
  std::string key;
  std::string other;
  for (std::size_t i = 0; i < count; ++i) {
    key.clear();
    text.AppendUpper(list[i], key);
    if (key == dropKey) dropped.push_back(i);
    hashes[i] = hash(key);
  }
  dropped.push_back(count);

  std::size_t capacity = 16;
  while (capacity < count * 2) capacity *= 2;
  const std::size_t mask = capacity - 1;
  // An entry's index plus one; zero is an empty slot.
  std::vector<std::uint32_t> slots(capacity, 0);
  constexpr std::size_t kAhead = 16;

  std::vector<std::size_t> leftOut;
  std::size_t nextDropped = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + kAhead < count) PrefetchForRead(&slots[hashes[i + kAhead] & mask]);
    if (i == dropped[nextDropped]) {
      ++nextDropped;
      leftOut.push_back(i);
      continue;
    }
    std::size_t slot = hashes[i] & mask;
    bool duplicate = false;
    for (; slots[slot] != 0; slot = (slot + 1) & mask) {
      const std::size_t older = slots[slot] - 1;
      if (hashes[older] != hashes[i]) continue;
      key.clear();
      text.AppendUpper(list[i], key);
      other.clear();
      text.AppendUpper(list[older], other);
      if (other == key) {
        duplicate = true;
        break;
      }
    }
    if (duplicate) {
      leftOut.push_back(i);
    } else {
      slots[slot] = static_cast<std::uint32_t>(i + 1);
    }
  }
  return leftOut;
}

// The same for a list without two equal keys: the entries whose key is `dropKey`. Only the
// few whose key begins like it have their key made.
std::vector<std::size_t> WithKey(const HistoryList& list, std::string_view dropKey) {
  std::vector<std::size_t> found;
  for (const std::uint32_t candidate : list.MatchPrefix(dropKey)) {
    if (list.Key(candidate) == dropKey) found.push_back(candidate);
  }
  return found;
}

// What a record writes: a list's entries but those left out, then the command. A view, not a
// copy: a million entries cost no million views.
class KeptEntries {
 public:
  KeptEntries(const HistoryList& list, std::vector<std::size_t> leftOut, std::string_view command)
      : list_(list), leftOut_(std::move(leftOut)), command_(command) {
    leftOut_.push_back(list_.size());
  }

  // Walks the list's positions, then the one past them, which holds the command.
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;

    Iterator() = default;
    Iterator(const KeptEntries* kept, std::size_t at) : kept_(kept), at_(at) { Skip(); }
    std::string_view operator*() const {
      return at_ < kept_->list_.size() ? kept_->list_[at_] : kept_->command_;
    }
    Iterator& operator++() {
      ++at_;
      Skip();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    void Skip() {
      while (at_ < kept_->list_.size() && at_ == kept_->leftOut_[next_]) {
        ++at_;
        ++next_;
      }
    }

    const KeptEntries* kept_ = nullptr;
    std::size_t at_ = 0;
    std::size_t next_ = 0;  // the first left-out index not behind `at_`
  };

  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, list_.size() + 1}; }
  std::size_t size() const { return list_.size() + 2 - leftOut_.size(); }

 private:
  const HistoryList& list_;
  std::vector<std::size_t> leftOut_;  // ascending, ended by the list's size
  std::string_view command_;
};

bool SameEntries(const HistoryList& list, const KeptEntries& kept) {
  if (list.size() != kept.size()) return false;
  std::size_t i = 0;
  for (const std::string_view entry : kept) {
    if (list[i++] != entry) return false;
  }
  return true;
}

}  // namespace

History::History(FileStore& files, const TextRules& text, std::string filePath)
    : files_(files),
      text_(text),
      filePath_(std::move(filePath)),
      entries_(std::make_shared<const HistoryList>()) {}

void History::Adopt(std::string bytes) {
  distinct_ = false;
  entries_ = std::make_shared<const HistoryList>(HistoryList::FromFileText(
      HistoryTextOfFile(std::move(bytes), text_), text_,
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
  distinct_ = false;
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
  // Kept alive while `kept` views it, until the read-back has been compared with it.
  const std::shared_ptr<const HistoryList> old = entries_;
  const std::string commandKey = text_.Upper(command);

  std::vector<std::size_t> leftOut =
      distinct_ ? WithKey(*old, commandKey) : LeftOut(*old, commandKey, text_);
  const KeptEntries kept(*old, leftOut, command);

  // Cut from the file's text where it is in the written form: no pass over the entries.
  std::optional<std::string> cut = old->WrittenWithout(leftOut, command);
  std::string written = cut ? std::move(*cut) : FormatHistoryText(kept);
  WriteFile(written);
  // The read-back changes nothing on disk: other copies need not wait for it. Should one write
  // meanwhile, its file differs from the stamp just taken and is read again before a change.
  lock.reset();
  // A command that reads back as one entry, as it was written (no line break, and UTF-8 where
  // another character set would be read instead).
  const bool plain = command.find_first_of("\r\n") == std::string_view::npos &&
                     (!text_.HasLegacyText() || IsUtf8(command));
  try {
    std::string bytes = files_.ReadInto(filePath_, std::move(written));
    // Read back byte for byte as written, the list is the old one's entries but those left out,
    // with their keys as they were: no entry is parsed or upper-cased again.
    if (plain) {
      if (auto list = old->Rewritten(bytes, leftOut, command, [this](void* data, std::size_t size) {
            files_.PrepareBlock(data, size);
          })) {
        entries_ = std::make_shared<const HistoryList>(std::move(*list));
        distinct_ = true;
        return;
      }
    }
    Adopt(std::move(bytes));
  } catch (...) {
    // The file holds what was just written; keep that in memory.
    entries_ = std::make_shared<const HistoryList>(
        std::vector<std::string_view>(kept.begin(), kept.end()), text_);
    distinct_ = false;
    lastReadFailed_ = true;
    throw;
  }
  // Read back entry for entry as written (no line break in a command, no other copy's file),
  // the list has no two equal keys: the next record need not look for them.
  distinct_ = SameEntries(*entries_, kept);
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
