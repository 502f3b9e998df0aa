#pragma once

// The history's read form as plain lists, for tests to compare against.

#include <string>
#include <string_view>
#include <vector>

#include "core/history_format.h"
#include "core/history_list.h"

namespace zelvan::support {

// The entries of a history file's text: CR LF, a lone CR and a lone LF each end one entry; a
// NUL byte is part of its entry. The views point into `fileText`.
inline std::vector<std::string_view> ParseHistoryText(std::string_view fileText) {
  std::vector<std::string_view> entries;
  ForEachHistoryEntry(fileText, [&](std::string_view entry) { entries.push_back(entry); });
  return entries;
}

inline std::vector<std::string> EntriesOf(const HistoryList& list) {
  std::vector<std::string> entries;
  entries.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) entries.emplace_back(list[i]);
  return entries;
}

}  // namespace zelvan::support
