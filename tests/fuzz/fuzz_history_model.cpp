// The history against a plain model: two copies of the program (two History objects on one
// file) record, remove, save and load in any order, while the user edits the file by hand and
// the file store fails now and then. The model is a vector of strings that follows the
// history's rules literally, with none of its shortcuts (the kept keys, the written form cut
// from the file's text, the read-back taken as written); after every step the copy's entries,
// their keys and matches, the file and what the step threw must be the model's, and a snapshot
// taken before must be unchanged. NUL bytes are kept out of every text.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/history.h"
#include "core/history_encoding.h"
#include "core/text_rules.h"
#include "platform/posix/utf8_text_rules.h"
#include "support/fakes.h"

namespace {

using Entries = std::vector<std::string>;

const std::string kPath = "/home/user/.local/share/zelvan/history";

void Check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "history model: %s\n", what);
  std::abort();
}

// The read form: CR LF, a lone CR and a lone LF each end one entry; bytes after the last line
// break are one more. (The texts here hold no NUL byte.)
Entries ReadForm(std::string_view text) {
  Entries entries;
  std::string entry;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      entries.push_back(entry);
      entry.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      entry += c;
      open = true;
    }
  }
  if (open) entries.push_back(entry);
  return entries;
}

std::string WrittenForm(const Entries& entries) {
  std::string text;
  for (const auto& entry : entries) text += entry + "\r\n";
  return text;
}

// One copy of the program as the model sees it.
struct ModelCopy {
  Entries entries;
  // The file as this copy last read or wrote it; nothing for no file.
  std::optional<std::string> known;
  bool readFailed = false;
  Entries unsavedRemovals;
};

// The file and what the store does to the next step.
struct World {
  std::optional<std::string> file;
  const zelvan::TextRules* rules = nullptr;
  bool coarseTimes = false;
  bool failReads = false;
  bool failWrites = false;
  bool lockTaken = false;
};

class Model {
 public:
  explicit Model(World& world) : world_(world) {}

  // What the copy keeps of a file's bytes: UTF-8 as it is; where the system has an older
  // character set, each line by itself: a UTF-8 line as it is, any other converted from it.
  // Where text files are Unicode, a UTF-8 mark at the start is dropped, and a file marked as
  // UTF-16 is taken as the encoding step reads it (its own tests and fuzzer check that step).
  Entries EntriesOf(const std::string& bytes) const {
    const zelvan::TextRules& rules = *world_.rules;
    std::string_view text = bytes;
    if (rules.HasUnicodeTextFiles()) {
      if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF")) {
        return ReadForm(zelvan::HistoryTextOfFile(bytes, rules));
      }
      if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    }
    Entries entries = ReadForm(text);
    if (!rules.HasLegacyText()) return entries;
    for (auto& entry : entries) {
      if (!zelvan::IsUtf8(entry)) entry = rules.LegacyToUtf8(entry);
    }
    return entries;
  }

  bool RemoveFirst(Entries& entries, const std::string& command) const {
    for (auto it = entries.begin(); it != entries.end(); ++it) {
      if (*it == command) {
        entries.erase(it);
        return true;
      }
    }
    return false;
  }

  // Before a change: a file changed since the copy knew it (or after a failed read) is read
  // again, and the removals not yet written are applied to it; a file gone since takes nothing
  // from the list. Where times are coarse, the copy can tell only a change of size, and reads a
  // file of the size it knew to compare the bytes. False where a read failed.
  bool TakeInChanges(ModelCopy& copy) const {
    const auto& now = world_.file;
    const bool sameStamp =
        !copy.readFailed &&
        (!copy.known || !now
             ? !copy.known && !now
             : (world_.coarseTimes ? copy.known->size() == now->size() : *copy.known == *now));
    if (sameStamp && (!now || !world_.coarseTimes)) return true;
    if (now) {
      if (world_.failReads) {
        copy.readFailed = true;
        return false;
      }
      if (sameStamp && *now == *copy.known) return true;
    }
    copy.known = now;
    if (now) {
      copy.entries = EntriesOf(*now);
      for (const auto& command : copy.unsavedRemovals) RemoveFirst(copy.entries, command);
    }
    copy.readFailed = false;
    return true;
  }

  // Each step returns whether it threw.
  bool Load(ModelCopy& copy) const {
    copy = ModelCopy{};
    copy.known = world_.file;
    if (!world_.file) return false;
    if (world_.failReads) {
      copy.readFailed = true;
      return true;
    }
    copy.entries = EntriesOf(*world_.file);
    return false;
  }

  bool Record(ModelCopy& copy, const std::string& command) const {
    if (world_.lockTaken) return true;
    if (!TakeInChanges(copy)) return true;
    const std::string commandKey = world_.rules->Upper(command);
    Entries kept;
    std::vector<std::string> keptKeys;
    for (const auto& entry : copy.entries) {
      const std::string key = world_.rules->Upper(entry);
      bool leftOut = key == commandKey;
      for (const auto& older : keptKeys) leftOut = leftOut || older == key;
      if (leftOut) continue;
      kept.push_back(entry);
      keptKeys.push_back(key);
    }
    kept.push_back(command);
    if (world_.failWrites) return true;
    world_.file = WrittenForm(kept);
    copy.known = world_.file;
    copy.unsavedRemovals.clear();
    if (world_.failReads) {
      // Not read back: the copy keeps what it wrote.
      copy.entries = kept;
      copy.readFailed = true;
      return true;
    }
    copy.entries = EntriesOf(*world_.file);
    return false;
  }

  bool Remove(ModelCopy& copy, const std::string& command, bool& removed) const {
    removed = false;
    if (!TakeInChanges(copy)) return true;
    removed = RemoveFirst(copy.entries, command);
    if (removed) copy.unsavedRemovals.push_back(command);
    return false;
  }

  bool Save(ModelCopy& copy) const {
    // A save that fails drops the removals not written: they never take an entry from a file
    // that changes later.
    if (world_.lockTaken || !TakeInChanges(copy) || world_.failWrites) {
      copy.unsavedRemovals.clear();
      return true;
    }
    world_.file = WrittenForm(copy.entries);
    copy.known = world_.file;
    copy.unsavedRemovals.clear();
    return false;
  }

 private:
  World& world_;
};

// A text for a command or an entry: pieces chosen so that keys collide often (letters in both
// cases, characters whose capitals are longer), with line breaks and bytes that are not UTF-8
// where asked for, and now and then a text longer than a step kept in one byte.
std::string Text(FuzzedDataProvider& input, bool lineBreaks, bool notUtf8) {
  static const char* const kLetters[] = {
      "a",
      "A",
      "b",
      "B",
      "\xC3\xA9" /* é */,
      "\xC3\x89" /* É */,
      "\xC3\x9F" /* ß */,
      "\xE1\xBA\x9E" /* ẞ */,
      " ",
      "abcdefgh",
      "x",
  };
  static const char* const kNotUtf8[] = {"\xFF", "\xC3"};
  static const char* const kLineBreaks[] = {"\r", "\n", "\r\n"};
  std::vector<const char*> pieces(std::begin(kLetters), std::end(kLetters));
  if (notUtf8) pieces.insert(pieces.end(), std::begin(kNotUtf8), std::end(kNotUtf8));
  if (lineBreaks) pieces.insert(pieces.end(), std::begin(kLineBreaks), std::end(kLineBreaks));
  std::string text;
  const auto count = input.ConsumeIntegralInRange<int>(0, 5);
  for (int i = 0; i < count; ++i) {
    text += pieces[input.ConsumeIntegralInRange<std::size_t>(0, pieces.size() - 1)];
  }
  if (input.ConsumeIntegralInRange<int>(0, 15) == 0) text += std::string(250, 'a');
  return text;
}

// A file as a user's editor may leave it: entries with any line break, the last one perhaps
// without one.
std::string HandWritten(FuzzedDataProvider& input) {
  static const char* const kBreaks[] = {"\r\n", "\n", "\r", "\n\r"};
  std::string text;
  const auto lines = input.ConsumeIntegralInRange<int>(0, 40);
  for (int i = 0; i < lines; ++i) {
    text += Text(input, false, true);
    text += kBreaks[input.ConsumeIntegralInRange<std::size_t>(0, std::size(kBreaks) - 1)];
  }
  if (input.ConsumeBool()) text += Text(input, false, true);
  return text;
}

Entries EntriesOf(const zelvan::HistoryList& list) {
  Entries entries;
  for (std::size_t i = 0; i < list.size(); ++i) entries.emplace_back(list[i]);
  return entries;
}

// The copy's list is the model's: its entries, each one's key, and the matches of every
// entry's first few bytes and of `prefix`.
void CheckList(const zelvan::HistoryList& list, const Entries& model,
               const zelvan::TextRules& rules, const std::string& prefix) {
  Check(EntriesOf(list) == model, "the entries differ from the model's");
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < model.size(); ++i) {
    keys.push_back(rules.Upper(model[i]));
    Check(list.Key(i) == keys.back(), "an entry's key differs from its upper-cased text");
  }
  std::vector<std::string> prefixes = {rules.Upper(prefix)};
  for (const auto& key : keys) {
    prefixes.push_back(key.substr(0, 3));
    prefixes.push_back(key.substr(0, 9));
  }
  for (const auto& upperPrefix : prefixes) {
    std::vector<std::uint32_t> expected;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      if (keys[i].starts_with(upperPrefix)) expected.push_back(static_cast<std::uint32_t>(i));
    }
    Check(list.MatchPrefix(upperPrefix) == expected, "the matches of a prefix differ");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static const zelvan::support::AsciiTextRules ascii;
  static const zelvan::Utf8TextRules utf8;
  static const zelvan::support::Latin1LegacyTextRules legacy;
  const zelvan::TextRules* const rules[] = {&ascii, &utf8, &legacy};

  World world;
  world.rules = rules[input.ConsumeIntegralInRange<std::size_t>(0, 2)];
  world.coarseTimes = input.ConsumeBool();
  zelvan::support::FakeFileStore store;
  store.coarseTimes = world.coarseTimes;
  if (input.ConsumeBool()) {
    world.file = HandWritten(input);
    store.content[kPath] = *world.file;
  }
  const Model model(world);

  std::unique_ptr<zelvan::History> copies[2];
  ModelCopy modelCopies[2];
  for (int c = 0; c < 2; ++c) {
    copies[c] = std::make_unique<zelvan::History>(store, *world.rules, kPath);
    // A copy's first step is its load, as at start-up.
    bool threw = false;
    try {
      copies[c]->LoadHistory();
    } catch (const std::exception&) {
      threw = true;
    }
    Check(threw == model.Load(modelCopies[c]), "a load threw where the model did not, or not");
  }

  // A file's size is bounded too: each step stays quick.
  for (int step = 0; step < 64 && input.remaining_bytes() > 0 &&
                     world.file.value_or("").size() < (std::size_t{1} << 16);
       ++step) {
    const int c = input.ConsumeBool() ? 1 : 0;
    zelvan::History& copy = *copies[c];
    ModelCopy& modelCopy = modelCopies[c];
    // The next step alone may meet a failing store.
    const auto failure = input.ConsumeIntegralInRange<int>(0, 15);
    world.failReads = store.failReads = failure == 1;
    world.failWrites = store.failWrite = failure == 2;
    world.lockTaken = store.lockTaken = failure == 3;
    const auto snapshot = copy.Entries();
    const Entries before = EntriesOf(*snapshot);
    // Where the system has an older character set, the window gives UTF-8 alone: a command of
    // other bytes would make each record convert the whole file again.
    const bool legacy = world.rules->HasLegacyText();
    const std::string text = Text(input, true, !legacy);
    const std::string prefix = Text(input, false, !legacy);

    bool threw = false;
    bool modelThrew = false;
    bool removed = false;
    bool modelRemoved = false;
    switch (input.ConsumeIntegralInRange<int>(0, 6)) {
      case 0:
      case 1:
        try {
          copy.RecordCommand(text);
        } catch (const std::exception&) {
          threw = true;
        }
        modelThrew = model.Record(modelCopy, text);
        break;
      case 2: {
        // Mostly an entry the list holds, as the user picks it from the list.
        std::string command = text;
        if (!modelCopy.entries.empty() && input.ConsumeBool()) {
          command = modelCopy.entries[input.ConsumeIntegralInRange<std::size_t>(
              0, modelCopy.entries.size() - 1)];
        }
        try {
          removed = copy.RemoveCommand(command);
        } catch (const std::exception&) {
          threw = true;
        }
        modelThrew = model.Remove(modelCopy, command, modelRemoved);
        Check(removed == modelRemoved, "a removal told otherwise than the model");
        if (!threw && input.ConsumeBool()) {
          try {
            copy.SaveHistory();
          } catch (const std::exception&) {
            threw = true;
          }
          modelThrew = model.Save(modelCopy);
        }
        break;
      }
      case 3:
        try {
          copy.SaveHistory();
        } catch (const std::exception&) {
          threw = true;
        }
        modelThrew = model.Save(modelCopy);
        break;
      case 4:
        try {
          copy.LoadHistory();
        } catch (const std::exception&) {
          threw = true;
        }
        modelThrew = model.Load(modelCopy);
        break;
      case 5: {
        // The user edits the file: rewrites it, adds a line, empties or deletes it.
        switch (input.ConsumeIntegralInRange<int>(0, 3)) {
          case 0:
            world.file = HandWritten(input);
            break;
          case 1:
            world.file = world.file.value_or("") + text + "\r\n";
            break;
          case 2:
            world.file = "";
            break;
          default:
            world.file.reset();
        }
        if (world.file) {
          store.content[kPath] = *world.file;
        } else {
          store.content.erase(kPath);
        }
        break;
      }
      default:
        // Another program of the same kind records a command and ends, as a third copy would.
        if (world.lockTaken || world.failReads || world.failWrites) break;
        {
          zelvan::History other(store, *world.rules, kPath);
          ModelCopy otherModel;
          other.LoadHistory();
          model.Load(otherModel);
          other.RecordCommand(text);
          model.Record(otherModel, text);
          Check(EntriesOf(*other.Entries()) == otherModel.entries,
                "another program's record differs from the model's");
        }
        break;
    }
    store.failReads = store.failWrite = store.lockTaken = false;
    world.failReads = world.failWrites = world.lockTaken = false;

    Check(threw == modelThrew, "a step threw where the model did not, or not");
    Check(EntriesOf(*snapshot) == before, "a snapshot changed after it was taken");
    const auto stored = store.content.find(kPath);
    Check((stored != store.content.end()) == world.file.has_value(),
          "the file is there where the model has none, or not");
    Check(!world.file || stored->second == *world.file, "the file differs from the model's");
    CheckList(*copy.Entries(), modelCopy.entries, *world.rules, prefix);
  }
  return 0;
}
