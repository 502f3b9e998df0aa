#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/history_list.h"

namespace zelvan {

class FileStore;
class TextRules;

// The command history: the commands the shell accepted, oldest first, kept in memory and in
// the history file. Every change is written to the file at once.
//
// Two guards keep the file from losing entries. A read that fails leaves the list as it was.
// While the last read of an existing file has failed, each write first reads the file again
// and applies its change to what it read, so a list that lacks the file's entries never
// replaces it.
class History {
 public:
  History(FileStore& files, const TextRules& text, std::string filePath);

  // Starts empty and reads the file if there is one.
  void LoadHistory();

  // Drops every entry equal to `command` ignoring case, and every later duplicate of an older
  // entry, appends `command` as the newest entry, writes the file and reads it back.
  void RecordCommand(std::string_view command);

  // Removes the first entry equal to `command` byte for byte; tells whether there was one.
  bool RemoveCommand(std::string_view command);

  // Writes the list to the file.
  void SaveHistory();

  // The current entries; a snapshot stays valid and unchanged whatever happens afterwards.
  std::shared_ptr<const HistoryList> Entries() const { return entries_; }

  const std::string& FilePath() const { return filePath_; }

 private:
  std::shared_ptr<const HistoryList> ReadFile() const;
  void RereadAfterFailedRead();
  void Write(const HistoryList& list) const;

  FileStore& files_;
  const TextRules& text_;
  std::string filePath_;
  std::shared_ptr<const HistoryList> entries_;
  bool lastReadFailed_ = false;
};

}  // namespace zelvan
