#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_store.h"
#include "core/history_list.h"

namespace zelvan {

class TextRules;

// The command history: the commands the shell accepted, oldest first, kept in memory and in
// the history file. Every change is written to the file at once.
//
// Guards keep the file from losing entries. A read that fails leaves the list as it was.
// Every write happens under the store's lock, so other copies of the program wait for it.
// When the file changed since this copy last read or wrote it (another copy recorded, the
// user edited it), or the last read of it failed, a write first reads the file again and
// applies its change to what it read, so a list that lacks the file's entries never
// replaces it. Where the file's times are coarse, its bytes tell whether it changed.
//
// What holds after every step, whatever shortcut it takes (tests/fuzz/fuzz_history_model.cpp
// checks it against a plain list that follows these rules and takes none):
// - LoadHistory: the list is the file's entries in the read form, duplicates and empty entries
//   included; none without a file.
// - Before RecordCommand, RemoveCommand or SaveHistory changes anything, a file changed since
//   this copy last read or wrote it, or one whose last read failed, is read again and the
//   removals it has not had are applied to what was read; a file gone since leaves the list.
// - RecordCommand: the file holds, in the written form, the list less every entry equal
//   ignoring case to the command or to an older entry, then the command; the list is what the
//   file reads back as (for a command without a line break: no two entries equal ignoring
//   case, the command last). Where the read-back fails, the list is what was written.
// - RemoveCommand changes the list alone: its first entry equal byte for byte goes.
// - SaveHistory: the file holds the list in the written form.
// - A step that throws before it writes leaves the file as it was; a failed save forgets the
//   removals it did not write.
// - Each entry's key is its text upper-cased; a prefix matches the entries whose key begins
//   with it, in order.
// - A snapshot taken from Entries() never changes.
class History {
 public:
  History(FileStore& files, const TextRules& text, std::string filePath);

  // Starts empty and reads the file if there is one; clears away what killed writers left.
  void LoadHistory();

  // Drops every entry equal to `command` ignoring case, and every later duplicate of an older
  // entry, appends `command` as the newest entry, writes the file and reads it back.
  void RecordCommand(std::string_view command);

  // Removes the first entry equal to `command` byte for byte; tells whether there was one.
  // The file learns of it at the next write, which removes it again from a newer file; after
  // a failed SaveHistory only from an unchanged one.
  bool RemoveCommand(std::string_view command);

  // Writes the list to the file.
  void SaveHistory();

  // The current entries; a snapshot stays valid and unchanged whatever happens afterwards.
  std::shared_ptr<const HistoryList> Entries() const { return entries_; }

  const std::string& FilePath() const { return filePath_; }

 private:
  // Makes the list of a file's bytes, which it keeps: a big history is never copied.
  void Adopt(std::string bytes);
  // Takes `stamp` as the file's, whose content the list holds as `bytes`.
  void Know(FileStamp stamp, std::string_view bytes);
  // Removes the first entry equal to `command` byte for byte from the list in memory.
  bool RemoveFirst(std::string_view command);
  void RereadIfChanged();
  void WriteFile(std::string_view bytes);

  FileStore& files_;
  const TextRules& text_;
  std::string filePath_;
  std::shared_ptr<const HistoryList> entries_;
  // The file as this copy last read or wrote it.
  FileStamp known_;
  // A hash of the bytes behind `known_`, kept only when its times are coarse.
  std::size_t knownHash_ = 0;
  bool lastReadFailed_ = false;
  // The list holds no two entries with equal keys: it is what this copy's last record wrote and
  // read back unchanged, or that less the entries removed since.
  bool distinct_ = false;
  // Removals the file has not had yet, oldest first.
  std::vector<std::string> unsavedRemovals_;
};

}  // namespace zelvan
