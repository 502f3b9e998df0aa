#pragma once

// What the history file may hold after a writer was killed: the list before the interrupted
// record or after it, never anything else.

#include <string>
#include <vector>

#include "core/history.h"
#include "core/history_format.h"
#include "support/fakes.h"
#include "support/history_text.h"
#include "support/history_writer_loop.h"

namespace zelvan::support {

// The lists the file goes through when the writer starts from `start` and records from
// CrashCommand(first) on: states[k] is the list after k records.
inline std::vector<std::vector<std::string>> CrashStates(const std::string& start, long long first,
                                                         long long records) {
  FakeFileStore files;
  AsciiTextRules text;
  files.content["h"] = start;
  History history(files, text, "h");
  history.LoadHistory();
  std::vector<std::vector<std::string>> states{EntriesOf(*history.Entries())};
  for (long long k = 0; k < records; ++k) {
    history.RecordCommand(CrashCommand(first + k));
    states.push_back(EntriesOf(*history.Entries()));
  }
  return states;
}

inline std::vector<std::string> ParsedEntries(const std::string& fileText) {
  const auto views = ParseHistoryText(fileText);
  return {views.begin(), views.end()};
}

}  // namespace zelvan::support
